# Sourced by the shell tests that drive the window on an X server with
# xdotool (the Qt program, and tidewren.exe under Wine).

# Ends each process given that still runs, and waits for it.
stop() {  # stop PID...
  local pid
  for pid in "$@"; do
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid"
      wait "$pid" 2>/dev/null || true
    fi
  done
}
# Runs COMMAND every 50 ms until it succeeds, for at most 30 s.
wait_until() {  # wait_until COMMAND...
  local _
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
# Sets `found` to a visible window titled Tidewren, other than the window
# EXCEPT. The search walks every window, and one that goes away meanwhile
# (Wine makes and drops windows of its own) fails it with BadWindow: a
# failed search is asked again, and what it found is kept, not searched for
# a second time.
search_once() {  # search_once EXCEPT
  found=$(xdotool search --onlyvisible --name '^Tidewren$' 2>/dev/null | grep -vx "$1" | head -n 1) || true
  [[ -n $found ]]
}
find_window() {  # find_window [EXCEPT]
  wait_until search_once "${1:-none}"
}
# Starts an X server of its own on the first free display and exports
# DISPLAY; sets xvfb_pid. The server picks its display number itself
# (-displayfd), so X servers started side by side never race for one, as
# xvfb-run -a can.
start_x_server() {  # start_x_server WORK-DIR [SCREEN-WxH]
  Xvfb -displayfd 3 -screen 0 "${2:-1024x768}x24" -nolisten tcp 3>"$1/display" 2>/dev/null &
  xvfb_pid=$!
  wait_until test -s "$1/display" || return 1
  export DISPLAY=:$(head -n 1 "$1/display")
  unset WAYLAND_DISPLAY
}
