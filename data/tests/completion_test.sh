#!/usr/bin/env bash
# The bash completion of tidewren-cli, loaded into bash with bash-completion's
# helpers: commands, options per command, models, files, and the ports after
# --port, with a running tidewren-sim among them.
#
# Usage: completion_test.sh TIDEWREN-CLI TIDEWREN-SIM COMPLETION-FILE
cli=$(realpath "$1")
sim=$(realpath "$2")
completion=$3

helpers=/usr/share/bash-completion/bash_completion
[[ -r $helpers ]] || { echo "completion_test: $helpers is missing (package bash-completion)" >&2; exit 1; }
# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completion"
# shellcheck source=../../scripts/sim-port.sh
source "$(dirname "$0")/../../scripts/sim-port.sh"

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid"
    wait "$sim_pid"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../../tests/support/fail.sh
source "$(dirname "$0")/../../tests/support/fail.sh"

# The candidates for the line as typed up to the cursor at its end, one per
# line, sorted. Words split on blanks, as bash splits them for these lines.
complete_line() {
  local line=$1
  local -a words
  read -ra words <<<"$line"
  [[ $line == *" " ]] && words+=("")
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  _tidewren_cli tidewren-cli "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {  # expect LINE CANDIDATE... : exactly these candidates
  local line=$1
  shift
  local want got
  want=$( (($#)) && printf '%s\n' "$@" | sort)
  got=$(complete_line "$line")
  [[ $got == "$want" ]] || fail "'$line<TAB>' gave [$(echo $got)], expected [$(echo $want)]"
}

expect_some() {  # expect_some LINE CANDIDATE... : these among the candidates
  local line=$1
  shift
  local got candidate
  got=$(complete_line "$line")
  for candidate in "$@"; do
    grep -qxF -- "$candidate" <<<"$got" || fail "'$line<TAB>' gave [$(echo $got)], without $candidate"
  done
}

expect_none() {  # expect_none LINE CANDIDATE... : none of these among the candidates
  local line=$1
  shift
  local got candidate
  got=$(complete_line "$line")
  for candidate in "$@"; do
    grep -qxF -- "$candidate" <<<"$got" && fail "'$line<TAB>' offered $candidate"
  done
}

# The tool the completion runs for its port list is the one under test.
PATH=$(dirname "$cli"):$PATH
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$work" || exit 1

# Commands, and help's topics.
expect "tidewren-cli se" set-model
expect "tidewren-cli d" dives dump
expect "tidewren-cli --json pr" probe
expect "tidewren-cli help re" read restore
# Every command the tool's help names is offered.
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[[ -n $commands ]] || fail "no commands found in tidewren-cli --help"
# shellcheck disable=SC2086
expect "tidewren-cli " $commands

# Models, once.
expect "tidewren-cli set-model --port P " gekko vyper
expect "tidewren-cli set-model --port P g" gekko
expect "tidewren-cli set-model -d 6 -p P vyper "

# Options: what each command's usage line names is offered, what it does not take is not.
for command in $commands; do
  [[ $command == help ]] && continue
  usage=$("$cli" help "$command" | head -n 1)
  # shellcheck disable=SC2046
  expect_some "tidewren-cli $command --" $(grep -o -- '--[a-z-]*' <<<"$usage") --help --quiet
done
expect_none "tidewren-cli restore --" --output --extended
expect_none "tidewren-cli probe --" --output --extended --yes
expect_some "tidewren-cli dump -" --extended --output
expect "tidewren-cli probe --port P --delay 1" 1 10 11 12
expect "tidewren-cli -qd 1" 1 10 11 12  # a value after a group of short options

# File names for --output and restore's FILE.
touch dump-one.json dump-two.json
expect "tidewren-cli restore --port P du" dump-one.json dump-two.json
expect "tidewren-cli dump --port P -o dump-o" dump-one.json
expect "tidewren-cli restore --port P dump-one.json "
expect "tidewren-cli dump -xqo dump-o" dump-one.json
expect "tidewren-cli restore -p P -- -"  # after --, no options

# Ports: a running emulator's port, as tidewren-cli ports announces it.
"$sim" --dives 0 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
if ! port=$(wait_for_sim_port "$work/sim.out" "$sim_pid"); then
  fail "tidewren-sim printed no port: $(cat "$work/sim.err")"
else
  grep -qxF "$port (emulated)" <(tidewren-cli ports) || fail "tidewren-cli ports does not list $port"
  expect_some "tidewren-cli probe --port " "$port"
  expect_some "tidewren-cli probe -qp " "$port"
  expect_some "tidewren-cli --port ${port:0:7}" "$port"
  # Every port the tool lists is offered.
  # shellcheck disable=SC2046
  expect_some "tidewren-cli set-model -p " $(tidewren-cli ports | sed 's/ (emulated)$//')
  # --port=VALUE: bash splits the word at "=".
  COMP_LINE="tidewren-cli probe --port=$port"
  COMP_POINT=${#COMP_LINE}
  COMP_WORDS=(tidewren-cli probe --port = "$port")
  COMP_CWORD=4
  COMPREPLY=()
  _tidewren_cli tidewren-cli "$port" =
  [[ " ${COMPREPLY[*]} " == *" $port "* ]] || fail "'--port=$port<TAB>' gave [${COMPREPLY[*]}]"
fi
for device in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
  [[ -e $device ]] && { expect_some "tidewren-cli probe --port " "$device"; break; }
done

((failures == 0)) && echo "completion_test: all completions as expected"
((failures == 0))
