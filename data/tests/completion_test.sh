#!/usr/bin/env bash
# The completion of tidewren-cli in bash, zsh or fish, each checked against
# the same expectations, so that the three cannot drift apart: the commands,
# the options each command takes as the tool itself decides it, models, delays,
# files, and the ports after --port with a running tidewren-sim among them.
# The completion file must load without a word on standard error.
#
# Usage: completion_test.sh --shell bash|zsh|fish TIDEWREN-CLI TIDEWREN-SIM COMPLETION-FILE
[[ $1 == --shell ]] || { echo "usage: completion_test.sh --shell bash|zsh|fish CLI SIM FILE" >&2; exit 2; }
shell=$2
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "$3")
sim=$(realpath "$4")
completion=$(realpath "$5")

# shellcheck source=../../tests/support/fail.sh
source "$here/../../tests/support/fail.sh"
# shellcheck source=../../scripts/sim-port.sh
source "$here/../../scripts/sim-port.sh"

work=$(mktemp -d)
cleanup() {
  stop_sim || true
  rm -rf "$work"
}
trap cleanup EXIT

case $shell in
  bash)
    helpers=/usr/share/bash-completion/bash_completion
    [[ -r $helpers ]] || { echo "completion_test: $helpers is missing (package bash-completion)" >&2; exit 1; }
    # shellcheck source=/dev/null
    source "$helpers"
    # shellcheck source=/dev/null
    if ! said=$(source "$completion" 2>&1 >/dev/null) || [[ -n $said ]]; then
      fail "the completion does not load: $said"
    fi
    # shellcheck source=/dev/null
    source "$completion"
    ;;
  zsh | fish)
    command -v "$shell" >/dev/null || { echo "completion_test: $shell is missing (package $shell)" >&2; exit 1; }
    ;;
  *)
    echo "completion_test: no shell $shell" >&2
    exit 2
    ;;
esac

# The line's words as bash's completion gets them: split on blanks, and an
# option's "=VALUE" split off as the words "=" and VALUE.
bash_words() {
  local line=$1 word
  local -a split
  read -ra split <<<"$line"
  [[ $line == *" " ]] && split+=("")
  words=()
  for word in "${split[@]}"; do
    if [[ $word == --*=* ]]; then
      words+=("${word%%=*}" "=" "${word#*=}")
    else
      words+=("$word")
    fi
  done
}

# The candidates for the line as typed up to the cursor at its end, one per
# line, sorted; a value after "--option=" without the option.
complete_line() {
  local line=$1
  case $shell in
    bash)
      local -a words
      bash_words "$line"
      COMP_LINE=$line
      COMP_POINT=${#line}
      COMP_WORDS=("${words[@]}")
      COMP_CWORD=$((${#words[@]} - 1))
      COMPREPLY=()
      _tidewren_cli tidewren-cli "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
      ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
      ;;
    zsh)
      timeout 60 zsh -f "$here/zsh_complete.zsh" --dump "$work/zcompdump" "$completion" "$line" | sort
      ((PIPESTATUS[0] == 0)) || fail "zsh could not complete '$line'"
      ;;
    fish)
      local said
      # shellcheck disable=SC2016  # fish's own $argv
      said=$(timeout 60 fish --no-config -c 'source $argv[1]; and complete -C $argv[2]' "$completion" "$line" \
        2>"$work/fish.err") || fail "fish could not complete '$line': $(cat "$work/fish.err")"
      [[ -s $work/fish.err ]] && fail "fish said on standard error for '$line': $(cat "$work/fish.err")"
      [[ -n $said ]] && cut -f1 <<<"$said" | sed 's/^--[a-z-]*=//' | sort
      ;;
  esac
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
expect "tidewren-cli d" dives doctor dump
expect "tidewren-cli --json pr" probe
expect "tidewren-cli help re" read restore
# Every command the tool's help names is offered, and nothing else.
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[[ -n $commands ]] || fail "no commands found in tidewren-cli --help"
# shellcheck disable=SC2086
expect "tidewren-cli " $commands
# shellcheck disable=SC2046
expect "tidewren-cli help " $(grep -vx help <<<"$commands")

# Models, once.
expect "tidewren-cli set-model --port P " gekko vyper
expect "tidewren-cli set-model --port P g" gekko
expect_none "tidewren-cli set-model -d 6 -p P vyper " gekko vyper

# Options: for each command exactly those the tool takes with it. The tool
# says "does not apply" of an option the command does not take; the words
# after it make every line a usage error, so that nothing is opened.
options=$("$cli" --help | sed -n '/^Options:/,/^$/p' | grep -o -- '--[a-z][a-z-]*\( [A-Z]\+\)\?')
[[ -n $options ]] || fail "no options found in tidewren-cli --help"
extra=$(printf 'x %.0s' {1..40})
for command in $commands; do
  taken=()
  while read -r option value; do
    # shellcheck disable=SC2086
    said=$("$cli" "$command" "$option" ${value:+value} $extra 2>&1 >/dev/null)
    [[ $said == *"does not apply"* ]] || taken+=("$option")
  done <<<"$options"
  expect "tidewren-cli $command --" "${taken[@]}"
done
# shellcheck disable=SC2046
expect "tidewren-cli --" $(awk '{ print $1 }' <<<"$options")  # before the command, any of them
expect "tidewren-cli probe --port P --delay 1" 1 10 11 12
expect "tidewren-cli -qd 1" 1 10 11 12  # a value after a group of short options

# File names for --output and restore's FILE.
touch dump-one.json dump-two.json
expect "tidewren-cli restore --port P du" dump-one.json dump-two.json
expect "tidewren-cli dump --port P -o dump-o" dump-one.json
expect_none "tidewren-cli restore --port P dump-one.json " dump-one.json dump-two.json
expect "tidewren-cli dump -xqo dump-o" dump-one.json
expect "tidewren-cli restore -p P -- -"  # after --, no options

# Backups for undo: the names tidewren-cli backups lists; none after the
# first argument, nor for --prune's number.
export XDG_DATA_HOME=$work/data
backups=$XDG_DATA_HOME/tidewren/backups
mkdir -p "$backups" && chmod 700 "$XDG_DATA_HOME/tidewren" "$backups"
backup=20250601T120000.123Z-write-0a1b2c3d.json
cat >"$backups/$backup" <<'EOF'
{"format": "tidewren-dump", "version": 1, "form": "partial",
 "backup": {"command": "write", "time": "2025-06-01T12:00:00.123Z", "port": "/dev/ttyUSB0", "model": "0x0D"},
 "memory": {"0x40": "0x12"}}
EOF
grep -q "^$backup  " <(tidewren-cli backups) || fail "tidewren-cli backups does not list $backup"
expect "tidewren-cli undo --port P " "$backup"
expect "tidewren-cli undo -yp P 2025" "$backup"
expect_none "tidewren-cli undo -p P $backup " "$backup"
expect "tidewren-cli backups --prune "

# Ports: a running emulator's port, as tidewren-cli ports announces it.
if ! start_sim "$sim" "$work" --dives 0; then
  fail "tidewren-sim printed no port: $(cat "$work/sim.err")"
else
  port=$sim_port
  grep -qxF "$port (emulated)" <(tidewren-cli ports) || fail "tidewren-cli ports does not list $port"
  expect_some "tidewren-cli probe --port " "$port"
  expect_some "tidewren-cli probe -qp " "$port"
  expect_some "tidewren-cli --port ${port:0:7}" "$port"
  expect_some "tidewren-cli probe --port=${port:0:7}" "$port"
  # Every port the tool lists is offered.
  # shellcheck disable=SC2046
  expect_some "tidewren-cli set-model -p " $(tidewren-cli ports | sed 's/ (emulated)$//; s/  (.*$//')
fi
for device in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
  [[ -e $device ]] && { expect_some "tidewren-cli probe --port " "$device"; break; }
done
expect "tidewren-cli probe --port au" auto

# The emulator is stopped here, and nothing the test started may remain.
stop_sim || fail "tidewren-sim did not end cleanly"
fail_if_children_left

((failures == 0)) && echo "completion_test: all $shell completions as expected"
((failures == 0))
