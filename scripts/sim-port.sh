# Sourced by the scripts that start tidewren-sim in the background.
#
# wait_for_sim_port OUT PID: prints the port path that tidewren-sim (PID)
# writes as the first line of OUT, waiting up to 10 s for it; fails when the
# emulator ends first or prints nothing in time.
wait_for_sim_port() {
  local out=$1 pid=$2 port _
  for _ in $(seq 100); do
    port=$(head -n 1 "$out" 2>/dev/null) || true  # OUT may not be there yet
    if [[ -n $port ]]; then
      printf '%s\n' "$port"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
