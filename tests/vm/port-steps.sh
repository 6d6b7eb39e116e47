#!/bin/sh
# Runs tidewren-cli's commands on one serial port and records, for each step,
# its exit status, output, errors and the port's settings before and after
# (stty -a) in OUT_DIR as STEP.rc, STEP.out, STEP.err, STEP.stty-before and
# STEP.stty-after, and the link's packet trace as STEP.trace. It judges
# nothing: tests/vm/judge.sh does, on the host.
# Plain POSIX sh: the VM's guest runs it with busybox.
#
# Usage: port-steps NAME PORT OUT_DIR
# DEVICE_CONTROL says who serves the dive computer behind PORT:
#   /dev/vport*  the host, asked over that virtio port ("start OPTIONS" or
#                "stop", answered "ok" once the emulator listens)
#   local:DEV    this machine: tidewren-sim --port DEV
#   none         a real dive computer: no faults can be made, and nothing is
#                written unless TIDEWREN_TEST_WRITES=1 (then each write is
#                undone, and the dump after must equal the dump before)
set -u
name=$1
PORT=$2
OUT=$3
control=${DEVICE_CONTROL:-none}
mkdir -p "$OUT"
export HOME="$OUT/home" XDG_DATA_HOME="$OUT/data" XDG_RUNTIME_DIR="$OUT/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
unset TIDEWREN_PORT

say() { echo "$name: $*"; }

# step STEP COMMAND...: runs COMMAND and records it.
step() {
  s=$1
  shift
  stty -a -F "$PORT" >"$OUT/$s.stty-before" 2>&1
  export TIDEWREN_TRACE="$OUT/$s.trace"
  "$@" >"$OUT/$s.out" 2>"$OUT/$s.err" </dev/null
  echo $? >"$OUT/$s.rc"
  unset TIDEWREN_TRACE
  stty -a -F "$PORT" >"$OUT/$s.stty-after" 2>&1
  say "$s: exit $(cat "$OUT/$s.rc")"
}

cli() { tidewren-cli --port "$PORT" "$@"; }

# device [OPTIONS...]: (re)starts the emulated dive computer with those
# options; device stop: ends it (it saves its memory as it ends).
sims=0
device() {
  case $control in
    /dev/*)
      echo "$*" >&3
      read -r reply <&3
      [ "$reply" = ok ] || say "device $*: the host answered '$reply'"
      ;;
    local:*)
      if [ -n "${sim_pid:-}" ]; then
        kill -TERM "$sim_pid"
        wait "$sim_pid"
        sim_pid=
      fi
      [ "${1:-}" = stop ] && return 0
      [ "${1:-}" = start ] && shift
      sims=$((sims + 1))
      tidewren-sim --port "${control#local:}" --log --save "$OUT/device-$sims.mem" "$@" \
        >"$OUT/device-$sims.path" 2>"$OUT/device-$sims.log" &
      sim_pid=$!
      n=0
      while [ ! -s "$OUT/device-$sims.path" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
      ;;
  esac
}

# The byte at ADDRESS in a dump file, as the file writes it ("0x3C").
dump_byte() { sed -n "s/.*\"$1\": *\"\\(0x[0-9A-Fa-f]*\\)\".*/\\1/p" "$2"; }

# Copies dump FILE to NEW with the byte at ADDRESS changed; prints the new value.
change_byte() {
  old=$(dump_byte "$1" "$2")
  new=$(printf '0x%02X' $((old ^ 0x5A)))
  sed "s/\"$1\": *\"$old\"/\"$1\": \"$new\"/" "$2" >"$3"
  echo "$new"
}

case $control in /dev/*) exec 3<>"$control" ;; esac
say "port $PORT, device: $control"

if [ "$control" = none ]; then
  # A real dive computer: read-only, unless writes are allowed.
  step 01-probe cli probe --json
  step 02-read cli read 24
  step 03-dump cli dump --extended -o "$OUT/dump-first.json"
  step 04-dump-again cli dump --extended -o "$OUT/dump-second.json"
  step 05-dives cli dives -o "$OUT/dives.json"
  step 05-doctor cli doctor --json
  if [ "${TIDEWREN_TEST_WRITES:-0}" = 1 ]; then
    model=$(sed -n 's/.*"model": *"\([A-Za-z]*\)".*/\1/p' "$OUT/01-probe.out")
    case $model in Vyper) other=gekko back=vyper ;; *) other=vyper back=gekko ;; esac
    # With backups (in OUT_DIR/data), should anything need undoing by hand.
    step 06-set-model-other cli set-model "$other"
    step 07-probe-other cli probe --json
    step 08-set-model-back cli set-model "$back"
    step 09-dump-plain cli dump -o "$OUT/plain.json"
    change_byte 0x40 "$OUT/plain.json" "$OUT/plain-changed.json" >"$OUT/changed-value"
    step 10-restore-changed cli restore --yes "$OUT/plain-changed.json"
    step 11-restore-back cli restore --yes "$OUT/plain.json"
    step 12-dump-after cli dump --extended -o "$OUT/dump-after.json"
  fi
  say done
  exit 0
fi

device start
step 01-probe cli probe --json
step 02-read cli read 24
step 03-dump cli dump --extended -o "$OUT/dump-extended.json"
step 04-dump-plain cli dump -o "$OUT/plain.json"
change_byte 0x40 "$OUT/plain.json" "$OUT/plain-changed.json" >"$OUT/changed-value"
step 05-restore-one-byte cli restore --yes --no-backup "$OUT/plain-changed.json"
step 06-set-model cli set-model vyper --no-backup
step 07-probe-vyper cli probe --json
step 08-dives cli dives -o "$OUT/dives.json"
device stop

# Faults.
device start --silent
step 09-silent cli probe
device start --garbage
step 10-garbage cli probe
device start --silent-after 2
echo "kept as it was" >"$OUT/kept.json"
cp "$OUT/kept.json" "$OUT/kept-before.json"
step 11-gone-in-dump cli dump -o "$OUT/kept.json"
device start
step 12-probe-after-gone cli probe --json
device start --silent-in-dive 2
step 13-gone-in-dives cli dives -o "$OUT/dives-partial.json"
device start
step 14-doctor cli doctor --json
device stop
say done
