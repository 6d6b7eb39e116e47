#!/usr/bin/env bash
# The manual pages: groff and man read them without a warning, each has the
# usual sections and names every long option its program's --help names, and
# the CLI's page has an entry for each command and exit status its --help lists.
#
# Usage: man_pages_test.sh --cli TIDEWREN-CLI --sim TIDEWREN-SIM [--window TIDEWREN] PAGE...
set -uo pipefail
declare -A program
while [[ $# -gt 0 && $1 == --* ]]; do
  program[${1#--}]=$2
  shift 2
done

# shellcheck source=../../tests/support/fail.sh
source "$(dirname "$0")/../../tests/support/fail.sh"

# The page as a reader sees it, in lines long enough that nothing is broken or hyphenated.
page_text() { groff -man -Tascii -rHY=0 -rLL=1000n -P-cbou "$1"; }

# The first words of the entries (.TP tags) of a section of the page's text.
entries() { sed -n "/^$1\$/,/^[A-Z]/p" | awk '/^       [^ ]/ { print $1 }'; }

# The first words of the lines of a section of --help, up to an empty line.
help_list() { sed -n "/^$1:/,/^\$/p" | awk 'NR > 1 && NF { print $1 }'; }

export LC_ALL=C.UTF-8 MANWIDTH=80 QT_QPA_PLATFORM=offscreen
for page in "$@"; do
  name=$(basename "$page" .1)
  out=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $name"
  [[ -z $out ]] || fail "groff warns about $name: $out"
  out=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed on $name"
  [[ -z $out ]] || fail "man warns about $name: $out"

  text=$(page_text "$page")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$name(1) has no section $section"
  done

  case $name in
    tidewren-cli) key=cli ;;
    tidewren-sim) key=sim ;;
    tidewren) key=window ;;
    *) fail "no program for $page"; continue ;;
  esac
  [[ -n ${program[$key]:-} ]] || { fail "no program given for $name(1)"; continue; }
  help=$("${program[$key]}" --help) || fail "$name --help failed"
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "$name(1) does not name $option, which its --help names"
  done

  if [[ $key == cli ]]; then
    for command in $(help_list Commands <<<"$help"); do
      grep -qxF "$command" <(entries COMMANDS <<<"$text") || fail "$name(1) has no entry for the command $command"
    done
    # The statuses --help lists, and the one after a signal.
    for status in $(sed -n '/^Exit status:/,$p' <<<"$help" | awk 'NR > 1 && NF { print $1 }') 128+n; do
      grep -qxF "$status" <(entries "EXIT STATUS" <<<"$text") || fail "$name(1) does not explain exit status $status"
    done
  fi
done

((failures == 0)) && echo "man_pages_test: $# pages read without warnings and name every option"
((failures == 0))
