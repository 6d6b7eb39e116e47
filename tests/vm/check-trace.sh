#!/usr/bin/env bash
# Reads QEMU's trace of the VM run (tests/vm/run-vm.sh) and checks what the
# guest's drivers did to the line under tidewren-cli:
# - the 16550 UART (8250 driver): every byte written to the transmitter while
#   DTR and RTS are up and the line is at 2400 baud, odd parity, 8 data bits,
#   1 stop bit; RTS dropped after a transmission only once the driver has read
#   the line status with the transmitter empty (TEMT);
# - the FTDI adapter (ftdi_sio): every bulk-out transfer while DTR and RTS
#   are up and the adapter is set to 2400 8-O-1; RTS dropped after a
#   transmission only once the driver has asked the modem status (where the
#   adapter says whether its transmitter is empty).
# An RTS raised and dropped with no byte between (the kernel's open, and the
# port's own settings put back at close) is the designed behaviour: counted
# and shown, not failed.
# Usage: tests/vm/check-trace.sh TRACE [uart] [ftdi]
# Exit status 1 when a check failed.
set -euo pipefail
trace=$1
shift
want=" $* "

awk -v want="$want" '
# Plain awk has no hex numbers or bit operations.
function hex(text,    i, c, n) {
  text = tolower(text)
  sub(/^0x/, "", text)
  n = 0
  for (i = 1; i <= length(text); i++) n = n * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
  return n
}
function bit(value, n) { return int(value / 2 ^ n) % 2 }
function fail(device, what, kind) {
  failures[device]++
  if (kind != "") bad[device, kind]++
  if (failures[device] <= 5) printf "  %s FAIL: line %d: %s\n", device, NR, what
}
function byte_out(device, lineOk, rtsUp, dtrUp) {
  sent[device]++
  if (!dtrUp || !rtsUp) fail(device, "a byte left with " (!dtrUp ? "DTR" : "RTS") " down", "lines")
  if (!lineOk) fail(device, "a byte left at " setting[device] ", not 2400 8-O-1", "lines")
  seenEmpty[device] = 0
  sentWhileUp[device] = 1
}
function rts_change(device, up) {
  if (up && !rts[device]) sentWhileUp[device] = 0
  if (!up && rts[device]) {
    if (sentWhileUp[device]) {
      turns[device]++
      if (!seenEmpty[device]) fail(device, "RTS dropped before the transmitter was seen empty", "turn")
    } else {
      brief[device]++
    }
  }
  rts[device] = up
}

# 16550 UART registers by offset: 0 THR (or DLL), 3 LCR, 4 MCR, 5 LSR.
/^serial_update_parameters/ {
  line = $0
  sub(/.*baudrate=/, "", line)
  split(line, p, /[ =]+/)  # baud parity= P data= D stop= S
  baud = p[1]; parity = p[3]; data = p[5]; stop = p[7]
  gsub(/\047/, "", parity)
  setting["uart"] = baud " " parity " " data " " stop
  uartLineOk = (baud == 2400 && parity == "O" && data == 8 && stop == 1)
  next
}
/^serial_write/ {
  addr = hex($4); val = hex($6)
  if (addr == 3) { lcr = val; if (val == 11) lcr0B = 1 }
  else if (addr == 0 && bit(lcr, 7)) { if (val == 48) divisor48 = 1 }
  else if (addr == 0) byte_out("uart", uartLineOk, rts["uart"], dtr["uart"])
  else if (addr == 4) { dtr["uart"] = bit(val, 0); rts_change("uart", bit(val, 1)) }
  next
}
/^serial_read/ {
  if (hex($4) == 5 && bit(hex($6), 6)) seenEmpty["uart"] = 1
  next
}

# FTDI: control 0x4001 sets the modem lines (bit 0 DTR, bit 1 RTS, bits 8
# and 9 say which change), 0xc005 reads the modem status; bulk out is ep 2.
/^usb_serial_set_baud/ { ftdiBaud = $NF; next }
/^usb_serial_set_data/ {
  ftdiData = $5 " " $8 " " $11  # parity O, data bits 8, stop bits 1
  gsub(/,/, "", ftdiData)
  next
}
/^usb_serial_handle_control/ {
  request = $6; value = hex($8)
  sub(/,$/, "", request)
  if (request == "0x4001") {
    if (bit(value, 8)) dtr["ftdi"] = bit(value, 0)
    if (bit(value, 9)) rts_change("ftdi", bit(value, 1))
  } else if (request == "0xc005") {
    seenEmpty["ftdi"] = 1
  }
  next
}
/^usb_packet_state_change/ && / ep 2,/ && /undef -> setup/ {
  setting["ftdi"] = ftdiBaud " " ftdiData
  ftdiLineOk = (ftdiBaud == 2400 && ftdiData == "O 8 1")
  if (ftdiLineOk) ftdiSet2400 = 1
  byte_out("ftdi", ftdiLineOk, rts["ftdi"], dtr["ftdi"])
  next
}

END {
  status = 0
  if (index(want, " uart ")) {
    if (!divisor48 || !lcr0B) fail("uart", "never set to divisor 48 (2400 baud) with LCR 0x0B (8-O-1)", "lines")
    if (!sent["uart"]) fail("uart", "no byte was sent", "lines")
    printf "  uart: %d bytes sent, all with DTR and RTS up at 2400 8-O-1 (divisor 48, LCR 0x0B): %s; %d line turns, RTS dropped after TEMT: %s; %d brief RTS without data (open, settings put back at close)\n",
      sent["uart"], bad["uart", "lines"] ? "no" : "yes", turns["uart"], bad["uart", "turn"] ? "no" : "yes", brief["uart"]
  }
  if (index(want, " ftdi ")) {
    if (!ftdiSet2400) fail("ftdi", "never set to 2400 8-O-1", "lines")
    if (!sent["ftdi"]) fail("ftdi", "no transfer was sent", "lines")
    printf "  ftdi: %d bulk-out transfers, all with DTR and RTS up at 2400 8-O-1: %s; %d line turns, RTS dropped after the modem status was read: %s; %d brief RTS without data (open, settings put back at close)\n",
      sent["ftdi"], bad["ftdi", "lines"] ? "no" : "yes", turns["ftdi"], bad["ftdi", "turn"] ? "no" : "yes", brief["ftdi"]
  }
  for (d in failures) if (failures[d]) status = 1
  exit status
}' "$trace"
