#!/usr/bin/env zsh
# Prints the candidates zsh's completion system offers for a command line
# typed up to the cursor at its end and completed with TAB, one per line:
# an interactive zsh on a pseudo-terminal loads the completion file as
# compinit loads an installed one, and a compadd in front of the builtin
# reports each word it adds. Exits 1 when loading the file or completing
# writes anything on standard error. Run it under timeout: a completion that
# never ends is waited for.
#
# Usage: zsh -f zsh_complete.zsh [--dump FILE] COMPLETION-FILE LINE
# compinit takes seconds to look through every completion on the machine;
# with --dump it keeps what it found in FILE for the next run.
emulate -L zsh
zmodload zsh/zpty || exit 2
work=$(mktemp -d) || exit 2
dump=$work/zcompdump
if [[ $1 == --dump ]]; then
  dump=$2
  shift 2
fi
file=$1 line=$2

mkdir $work/functions
cp -- $file $work/functions/_tidewren-cli || exit 2

# What the shell on the pseudo-terminal runs before the line is typed.
cat >$work/setup.zsh <<'EOF'
PS1= RPS1= PS2=
fpath=($TW_FUNCTIONS $fpath)
autoload -Uz compinit && compinit -u -d $TW_DUMP
# Only the candidates: no lists, menus or grouping on the screen.
zstyle ':completion:*' list-grouped false
zstyle ':completion:*' insert-tab false
setopt nolistambiguous nolistbeep noautolist
# Each word added for the line, on a line of its own, marked; calls that
# only test or collect words (-O, -A, -D) pass untouched.
compadd() {
  if [[ "${(j: :)@[1,(i)(-|--)]} " == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a tw_words
  builtin compadd -O tw_words "$@"
  local word
  # A line of its own: the terminal's cursor may stand after the typed line.
  for word in $tw_words; do print -r -- $'\n'"TW-CANDIDATE:$word" >/dev/tty; done
  builtin compadd "$@"
}
tw_done() { print -r -- "TW-DONE" >/dev/tty; exit 0 }
comppostfuncs=(tw_done)
bindkey '^I' complete-word
# What the completion function says on standard error (zle gives it the
# terminal) is checked afterwards.
tw_errors() { exec 2>>$TW_ERRORS }
compprefuncs=(tw_errors)
print -r -- "TW-READY" >/dev/tty
EOF

export TW_FUNCTIONS=$work/functions TW_ERRORS=$work/errors TW_DUMP=$dump
zpty tw zsh -f -i
# Set only now: the shell zpty forks would run it too.
trap 'rm -rf -- $work' EXIT
zpty -w tw "source ${(q)work}/setup.zsh 2>${(q)work}/setup.err"
out=
until [[ $out == *TW-READY* ]]; do
  zpty -r tw chunk || { print -u2 "zsh_complete: the shell ended before it was ready"; exit 2 }
  out+=$chunk
done
if [[ -s $work/setup.err ]]; then
  print -u2 -r -- "zsh_complete: loading the completion: $(<$work/setup.err)"
  exit 1
fi

zpty -w -n tw "$line"$'\t'
out=
until [[ $out == *TW-DONE* ]]; do
  zpty -r tw chunk || break
  out+=$chunk
done
zpty -d tw
[[ $out == *TW-DONE* ]] || { print -u2 "zsh_complete: no completion ran"; exit 2 }
if [[ -s $work/errors ]]; then
  print -u2 -r -- "zsh_complete: the completion failed: $(<$work/errors)"
  exit 1
fi
for candidate in ${(f)out//$'\r'/}; do
  [[ $candidate == TW-CANDIDATE:* ]] && print -r -- ${candidate#TW-CANDIDATE:}
done
exit 0
