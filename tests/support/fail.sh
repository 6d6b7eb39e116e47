# Sourced by the shell tests. `fail MESSAGE` reports a fault and goes on, so
# that one run shows every fault; the test ends with `((failures == 0))`.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
  # Called in a subshell (a $(...) that checks as it goes), the count above is
  # lost with it: the test's own shell is told, and counts it once the
  # subshell is over.
  [[ $BASHPID == "$$" ]] || kill -USR1 "$$"
}
trap 'failures=$((failures + 1))' USR1

# `fail_if_children_left`: a test's last check, once it has stopped what it
# started: any process the test script started that still runs is a fault.
fail_if_children_left() {
  local left
  # The command substitution's own shell is a child too: it is left out.
  left=$(self=$BASHPID && ps -o pid=,args= --ppid "$$" | awk -v self="$self" '$1 != self')
  [[ -z $left ]] || fail "processes the test started still run: $left"
}
