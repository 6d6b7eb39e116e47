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

# start_sim SIM DIR ARGS...: starts the emulator SIM with ARGS in the
# background, its output in DIR/sim.out and DIR/sim.err; sets sim_pid, and
# sim_port to the port it serves. Fails, with sim_port empty, when the
# emulator ends early or prints no port in time.
start_sim() {
  local sim=$1 dir=$2
  shift 2
  "$sim" "$@" >"$dir/sim.out" 2>"$dir/sim.err" &
  sim_pid=$!
  sim_port=$(wait_for_sim_port "$dir/sim.out" "$sim_pid")
}

# stop_sim: ends the emulator start_sim started (on TERM it saves its memory
# and exits) and waits for it; returns the emulator's exit status, 0 when
# none was started. Safe to call twice, and from an exit trap.
stop_sim() {
  local pid=${sim_pid:-}
  sim_pid=
  [[ -n $pid ]] || return 0
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
}
