# Sourced by the shell tests. `fail MESSAGE` reports a fault and goes on, so
# that one run shows every fault; the test ends with `((failures == 0))`.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
