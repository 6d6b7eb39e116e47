#!/usr/bin/env bash
# The installed tree: the desktop file, metainfo and icon where AppStream looks
# for them (appstreamcli validate-tree), the manual pages where man finds them
# and the completions where bash-completion, zsh and fish load them from.
#
# Usage: installed_tree_test.sh BUILD-DIR ID
set -uo pipefail
build=$1 id=$2

# shellcheck source=../../tests/support/fail.sh
source "$(dirname "$0")/../../tests/support/fail.sh"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; fail "cmake --install failed"; }
rm -f "$prefix.log"

out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $out"
grep -E '^[EWI]:' <<<"$out" && fail "appstreamcli validate-tree reports the lines above"
for file in "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$id.svg" share/bash-completion/completions/tidewren-cli \
  share/zsh/vendor-completions/_tidewren-cli share/fish/vendor_completions.d/tidewren-cli.fish; do
  [[ -s $prefix/$file ]] || fail "$file is not installed"
done
for page in tidewren tidewren-cli tidewren-sim; do
  found=$(MANPATH=$prefix/share/man man -w "$page" 2>/dev/null)
  [[ $found == "$prefix/share/man/man1/$page.1"* ]] || fail "man does not find $page(1) in the installed tree"
done
complete=$(bash -c 'source /usr/share/bash-completion/bash_completion
  source "$1/share/bash-completion/completions/tidewren-cli" && complete -p tidewren-cli' _ "$prefix" 2>&1)
[[ $complete == "complete -F _tidewren_cli tidewren-cli" ]] || fail "the installed completion does not load: $complete"
# zsh and fish find theirs by the command's name in the directories they search.
complete=$(zsh -f -c 'fpath=($1 $fpath); autoload -Uz compinit && compinit -u -D && print -r -- $_comps[tidewren-cli]' \
  _ "$prefix/share/zsh/vendor-completions" 2>&1)
[[ $complete == _tidewren-cli ]] || fail "zsh does not take the installed completion for tidewren-cli: $complete"
# fish loads a completion only for a command it finds: the installed one.
complete=$(PATH=$prefix/bin:$PATH fish --no-config -c 'set -p fish_complete_path $argv[1]; complete -C "tidewren-cli set-"' \
  "$prefix/share/fish/vendor_completions.d" 2>&1)
[[ $complete == set-model* ]] || fail "fish does not load the installed completion for tidewren-cli: $complete"

((failures == 0)) && echo "installed_tree_test: desktop file, metainfo, icon, manual pages and completions in place"
((failures == 0))
