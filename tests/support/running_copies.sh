# Sourced by the shell tests that start programs in the background.
# `running_copies PROGRAM...` prints the pid of every running process whose
# executable is one of the programs, so that a test can fail when one it
# started outlives it (a process started through a shell function with `&`
# leaves its subshell in $!, and killing that leaves the program running).
running_copies() {
  local proc exe program wanted=()
  for program in "$@"; do wanted+=("$(readlink -f "$program")"); done
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    for program in "${wanted[@]}"; do
      [[ $exe == "$program" ]] && echo "${proc#/proc/}"
    done
  done
  return 0
}
