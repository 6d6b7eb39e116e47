#!/usr/bin/env bash
# Judges what tests/vm/port-steps.sh recorded for each port, and prints one
# table: a row per check, a column per port. Exit status 1 when a check failed.
# Usage: tests/vm/judge.sh vm DIR REFERENCE_DIR DRIVER...
#        tests/vm/judge.sh cable DIR - NAME
# DIR/DRIVER holds a port's records; REFERENCE_DIR holds the emulator's memory
# as it starts (initial.mem) and the dives it gives over a pseudo-terminal
# (dives.json). "cable" judges a real dive computer, read only, or with its
# writes undone when DIR/NAME/dump-after.json is there.
set -uo pipefail
mode=$1
dir=$2
reference=$3
shift 3
drivers=("$@")

declare -A result=()
checks=()
failed=0

# record CHECK DRIVER COMMAND...: runs the command and notes ok or FAIL.
record() {
  local check=$1 driver=$2
  shift 2
  [[ " ${checks[*]} " == *" $check "* ]] || checks+=("$check")
  if "$@" >/dev/null 2>&1; then
    result[$check,$driver]=ok
  else
    result[$check,$driver]=FAIL
    failed=1
  fi
}

exit_is() { [[ $(cat "$d/$1.rc" 2>/dev/null) == "$2" ]]; }
json_is() { [[ $(jq -r "$2" "$d/$1" 2>/dev/null) == "$3" ]]; }
settings_kept() {
  local step
  for step in "$d"/*.stty-before; do
    cmp -s "$step" "${step%.stty-before}.stty-after" || return 1
  done
}

# Every byte a dump file holds, as "ADDRESS VALUE" in decimal, words split
# into their two bytes, high first, as the dive computer keeps them.
dump_bytes() {
  jq -r '
    def num: if type == "number" then . else
      ltrimstr("0x") | ltrimstr("0X") | ascii_upcase | explode
      | reduce .[] as $c (0; . * 16 + (if $c >= 65 then $c - 55 else $c - 48 end)) end;
    (.memory | to_entries[] | "\(.key | num) \(.value | num)"),
    ((.words // {}) | to_entries[] | (.key | num) as $a | (.value | num) as $v
      | "\($a) \(($v / 256) | floor)", "\($a + 1) \($v % 256)")' "$1"
}

# dump_matches DUMP IMAGE: every byte of the dump equals the raw image's.
dump_matches() {
  local bytes
  bytes=$(dump_bytes "$1") && [[ -n $bytes ]] || return 1
  od -An -v -tu1 -w1 "$2" | awk -v dump="$bytes" '
    { image[NR - 1] = $1 + 0 }
    END {
      n = split(dump, lines, "\n")
      for (i = 1; i <= n; i++) { split(lines[i], f, " "); if (image[f[1]] != f[2] + 0) exit 1 }
      exit n > 0 ? 0 : 1
    }'
}

# image_with IMAGE OUT ADDRESS=VALUE...: a copy of the image with those bytes set.
image_with() {
  local image=$1 copy=$2 change
  shift 2
  cp "$image" "$copy"
  for change in "$@"; do
    printf "\\x$(printf '%02x' $((${change#*=})))" |
      dd of="$copy" bs=1 seek=$((${change%=*})) conv=notrunc status=none
  done
}

# The write commands the emulator heard, from its log: "06 00 40 01 E2".
writes_heard() { grep -h ' in   06 ' "$@" | sed 's/.* in   \(06 \([0-9A-F][0-9A-F] \)\{4\}\).*/\1/;s/ $//'; }

same_dives() { cmp -s <(jq -S .dives "$1") <(jq -S .dives "$2"); }
first_dive_kept() { cmp -s <(jq -S '.dives[0]' "$1") <(jq -S '.dives[0]' "$2"); }

judge_vm() {
  local driver=$1 d=$dir/$1 changed expected
  changed=$(cat "$d/changed-value" 2>/dev/null)
  record "probe: exit 0, Gekko" "$driver" json_is 01-probe.out .model Gekko
  record "read 24: 0D" "$driver" grep -q '^0x0024: 0D$' "$d/02-read.out"
  record "dump --extended: every byte the emulator's" "$driver" dump_matches "$d/dump-extended.json" "$reference/initial.mem"
  record "dump: exit 0" "$driver" exit_is 04-dump-plain 0
  record "restore of one changed byte: exit 0" "$driver" exit_is 05-restore-one-byte 0
  record "set-model vyper: exit 0" "$driver" exit_is 06-set-model 0
  record "probe after set-model: Vyper" "$driver" json_is 07-probe-vyper.out .model Vyper
  record "writes: 0x40 alone, then 0x24" "$driver" \
    test "$(writes_heard "$d/device-1.log" | tr '\n' ,)" == "06 00 40 01 ${changed#0x},06 00 24 01 0A,"
  image_with "$reference/initial.mem" "$d/expected.mem" "0x40=$changed" 0x24=0x0A
  record "memory after: exactly as written" "$driver" cmp -s "$d/device-1.mem" "$d/expected.mem"
  record "dives: every dive exact" "$driver" same_dives "$d/dives.json" "$reference/dives.json"
  record "silent device: exit 4" "$driver" exit_is 09-silent 4
  record "garbage only: exit 4" "$driver" exit_is 10-garbage 4
  record "gone during dump: exit 5" "$driver" exit_is 11-gone-in-dump 5
  record "gone during dump: -o file untouched" "$driver" cmp -s "$d/kept.json" "$d/kept-before.json"
  record "gone during dump: next probe works" "$driver" json_is 12-probe-after-gone.out .model Gekko
  record "gone during dives: exit 5" "$driver" exit_is 13-gone-in-dives 5
  record "gone during dives: dive 1 kept, incomplete" "$driver" \
    json_is dives-partial.json '"\(.complete) \(.count)"' "false 1"
  record "gone during dives: dive 1 exact" "$driver" first_dive_kept "$d/dives-partial.json" "$reference/dives.json"
  record "doctor --port: the link is sound, 10 of 10" "$driver" \
    json_is 14-doctor.out '"\(.link.verdict), \(.link.probes.answered) of \(.link.probes.sent)"' "the link is sound, 10 of 10"
  record "settings after each command as before" "$driver" settings_kept
}

judge_cable() {
  local driver=$1 d=$dir/$1
  record "probe: exit 0" "$driver" exit_is 01-probe 0
  record "read 24: exit 0" "$driver" exit_is 02-read 0
  record "dump twice: exit 0" "$driver" test "$(cat "$d/03-dump.rc" "$d/04-dump-again.rc" | tr -d '\n')" == 00
  record "dump twice: the same bytes" "$driver" cmp -s <(dump_bytes "$d/dump-first.json") <(dump_bytes "$d/dump-second.json")
  record "dives: exit 0, complete" "$driver" json_is dives.json .complete true
  record "doctor --port: the link is sound" "$driver" json_is 05-doctor.out .link.verdict "the link is sound"
  if [[ -f $d/12-dump-after.rc ]]; then
    local step
    for step in 06-set-model-other 07-probe-other 08-set-model-back 09-dump-plain 10-restore-changed 11-restore-back 12-dump-after; do
      record "$step: exit 0" "$driver" exit_is "$step" 0
    done
    record "set-model: probe shows the other model" "$driver" \
      test "$(jq -r .model "$d/07-probe-other.out")" != "$(jq -r .model "$d/01-probe.out")"
    record "left as found: dump after = dump before" "$driver" \
      cmp -s <(dump_bytes "$d/dump-first.json") <(dump_bytes "$d/dump-after.json")
  fi
  record "settings after each command as before" "$driver" settings_kept
}

for driver in "${drivers[@]}"; do
  if [[ $mode == vm ]]; then judge_vm "$driver"; else judge_cable "$driver"; fi
done

printf '%-46s' check
printf ' %-6s' "${drivers[@]}"
echo
for check in "${checks[@]}"; do
  printf '%-46s' "$check"
  for driver in "${drivers[@]}"; do printf ' %-6s' "${result[$check,$driver]:--}"; done
  echo
done
exit "$failed"
