#!/usr/bin/env bash
# The desktop file and the metainfo: valid for their validators, without a
# single warning, and naming the id (and the program) they must name.
#
# Usage: validate_test.sh desktop FILE ID PROGRAM
#        validate_test.sh metainfo FILE ID VERSION
set -uo pipefail
kind=$1 file=$2 id=$3 fourth=$4

# shellcheck source=../../tests/support/fail.sh
source "$(dirname "$0")/../../tests/support/fail.sh"

case $kind in
  desktop)
    out=$(desktop-file-validate "$file" 2>&1)
    rc=$?
    ((rc == 0)) || fail "desktop-file-validate ended with $rc"
    [[ -z $out ]] || fail "desktop-file-validate says: $out"
    [[ $(basename "$file") == "$id.desktop" ]] || fail "the file is not named $id.desktop"
    value() { sed -n "s/^$1=//p" "$file"; }
    [[ $(value Name) == Tidewren ]] || fail "Name is '$(value Name)'"
    [[ $(value Exec) == "$fourth" ]] || fail "Exec is '$(value Exec)', the program is $fourth"
    [[ $(value Icon) == "$id" ]] || fail "Icon is '$(value Icon)', not $id"
    [[ $(value Terminal) == false ]] || fail "Terminal is not false"
    [[ -n $(value Categories) && -n $(value Keywords) && -n $(value Comment) ]] ||
      fail "Categories, Keywords or Comment missing"
    ;;
  metainfo)
    out=$(appstreamcli validate --no-net "$file" 2>&1)
    rc=$?
    ((rc == 0)) || fail "appstreamcli validate ended with $rc: $out"
    # Errors, warnings and infos are each a line starting "E:", "W:" or "I:".
    grep -E '^[EWI]:' <<<"$out" && fail "appstreamcli validate reports the lines above"
    [[ $(basename "$file") == "$id.metainfo.xml" ]] || fail "the file is not named $id.metainfo.xml"
    grep -qF "<id>$id</id>" "$file" || fail "the component id is not $id"
    grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$file" || fail "not launched by $id.desktop"
    grep -qF "<release version=\"$fourth\"" "$file" || fail "no release $fourth"
    ;;
  *)
    echo "validate_test: unknown kind $kind" >&2
    exit 2
    ;;
esac
((failures == 0)) && echo "validate_test: $kind file $(basename "$file") is valid"
((failures == 0))
