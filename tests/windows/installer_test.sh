#!/usr/bin/env bash
# The 64-bit packages under Wine. The installer, as a user and Add/Remove
# Programs run it:
# a silent install into Program Files with its Start-menu entries, its
# Add/Remove Programs entry (with the installed files' size as EstimatedSize)
# and the CLI off the PATH; the installed tidewren-cli.exe runs and names the
# installed version; the silent uninstall leaves no file, shortcut or registry
# key behind, not even the empty vendor key. Then once more with /ADD_TO_PATH,
# the installer's switch for the options page's choice: bin\ is on the system
# PATH, and off it again after the uninstall; and with a system PATH too long
# for the installer's strings, which it must leave as it was. In these two
# rounds the vendor key holds what another program put there, a value and
# then a key, which the uninstall must leave with the vendor key.
# The zip: it holds the files the installer installs, its text files have
# Windows line ends, and its tidewren-cli.exe runs where it is unpacked.
#
# Usage: installer_test.sh RUNNER PACKAGE...
#   PACKAGE: the installer (.exe) and the zip (.zip), as
#   scripts/package-windows.sh prints them. RUNNER runs a Windows program
#   under Wine in $WINEPREFIX, whose wineserver is already up
#   (scripts/test-windows.sh makes both).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/fail.sh"
runner=$1
shift
installer=
zip=
for package in "$@"; do
  case $package in
    *.exe) installer=$(realpath "$package") ;;
    *.zip) zip=$(realpath "$package") ;;
  esac
done
: "${WINEPREFIX:?installer_test.sh: WINEPREFIX must name the Wine prefix RUNNER uses}"
if [[ ! -f $installer || ! -f $zip ]]; then
  echo "installer_test.sh: needs the installer and the zip, got: $*" >&2
  exit 1
fi
started=$(date +%s)
work=$(mktemp -d)
installed_version=
original_path=
original_path_type=
restore_path() {
  [[ -z $original_path_type ]] || set_system_path "$original_path_type" "$original_path"
  original_path_type=
}
foreign=
remove_foreign() {  # what the test put into the vendor key in another program's place
  [[ -z $foreign ]] || "$runner" reg delete "$vendor_key" /f </dev/null >/dev/null 2>&1 || true
  foreign=
}
trap 'restore_path; remove_foreign; rm -rf "$work"' EXIT

install_dir_windows='C:\Program Files\Tidewren'
install_dir="$WINEPREFIX/drive_c/Program Files/Tidewren"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tidewren"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TidewrenSetup'
vendor_key='HKLM\Software\Varnholt'
install_key=$vendor_key'\TidewrenSetup'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
shipped=(bin/tidewren-cli.exe bin/libtidewren.dll lib/libtidewren.dll.a include/tidewren/sapi.h
         README.txt LICENSE.txt Uninstall.exe)

say() { echo "installer-test: $*"; }
under_wine() { "$runner" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
registry_value() {  # registry_value KEY NAME: the value's data, or fails
  local out
  out=$(under_wine reg query "$1" /v "$2") || return 1
  sed -n "s/^ *$2 \{2,\}REG_[A-Z_]* \{2,\}//p" <<<"$out"
}
registry_type() {  # registry_type KEY NAME: REG_SZ, REG_EXPAND_SZ, ...
  under_wine reg query "$1" /v "$2" | sed -n "s/^ *$2 \{2,\}\(REG_[A-Z_]*\) .*/\1/p"
}
key_exists() { "$runner" reg query "$1" </dev/null >/dev/null 2>&1; }
system_path() { registry_value "$environment_key" PATH || true; }
set_system_path() {  # set_system_path TYPE VALUE
  "$runner" reg add "$environment_key" /v PATH /t "$1" /d "$2" /f </dev/null >/dev/null 2>&1 ||
    fail "could not set the system PATH"
}
# A shortcut's target as text: its paths are stored in ANSI and UTF-16.
shortcut_names() { tr -d '\0' <"$1" | grep -aqF "$2"; }

# A run of this test that stopped midway leaves its install behind.
if [[ -e $install_dir ]] || key_exists "$uninstall_key"; then
  say "removing an install left by an earlier run"
  rm -rf "$install_dir" "$start_menu"
  "$runner" reg delete "$uninstall_key" /f </dev/null >/dev/null 2>&1 || true
  "$runner" reg delete "$install_key" /f </dev/null >/dev/null 2>&1 || true
fi
if key_exists "$vendor_key"; then
  say "removing $vendor_key left by an earlier run"
  "$runner" reg delete "$vendor_key" /f </dev/null >/dev/null 2>&1 || true
fi

install() {  # install [SWITCH...]: the installer, silent
  local status=0
  "$runner" "$installer" /S "$@" </dev/null >/dev/null 2>&1 || status=$?
  ((status == 0)) || fail "installer /S $* ended with status $status"
}

# As Add/Remove Programs does, with the registered command, silent. An
# uninstaller run from its own folder copies itself away and returns at once;
# with _?=FOLDER it runs in place and returns when done, but cannot remove its
# own file. _?= must come last and unquoted, spaces and all, so the command
# line is written into a batch file (Wine would quote an argument with spaces).
uninstall() {
  local command batch status=0
  command=$(registry_value "$uninstall_key" UninstallString) || { fail "no UninstallString to run"; return; }
  [[ $command == "\"$install_dir_windows\\Uninstall.exe\"" ]] ||
    fail "UninstallString is $command, expected \"$install_dir_windows\\Uninstall.exe\""
  batch=$work/uninstall.bat
  printf '@%s /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$command" "$install_dir_windows" >"$batch"
  "$runner" cmd /c "$(under_wine winepath -w "$batch")" </dev/null >/dev/null 2>&1 || status=$?
  ((status == 0)) || fail "the uninstaller ended with status $status"
  rm -f "$install_dir/Uninstall.exe"
  rmdir "$install_dir" 2>/dev/null || true
}

check_installed() {
  local file version cli_said
  for file in "${shipped[@]}"; do
    [[ -f $install_dir/$file ]] || fail "not installed: $install_dir_windows\\${file//\//\\}"
  done
  # The window and its Start-menu entry come together (a build without the
  # window has neither).
  if [[ -f $install_dir/bin/tidewren.exe ]]; then
    if [[ ! -f $start_menu/Tidewren.lnk ]]; then
      fail "no Start-menu entry Tidewren"
    else
      shortcut_names "$start_menu/Tidewren.lnk" 'Tidewren\bin\tidewren.exe' ||
        fail "the Start-menu entry Tidewren does not start bin\\tidewren.exe"
    fi
  else
    say "this build has no window (bin\\tidewren.exe): no Start-menu entry for it"
    [[ ! -e $start_menu/Tidewren.lnk ]] || fail "a Start-menu entry Tidewren without bin\\tidewren.exe"
  fi
  [[ -f $start_menu/Uninstall.lnk ]] || fail "no Start-menu entry Uninstall"

  version=$(registry_value "$uninstall_key" DisplayVersion) || fail "no Add/Remove Programs entry ($uninstall_key)"
  [[ $(registry_value "$uninstall_key" DisplayName || true) == Tidewren ]] ||
    fail "the Add/Remove Programs entry is not named Tidewren"
  cli_said=$(under_wine "$install_dir/bin/tidewren-cli.exe" --version) || fail "the installed tidewren-cli.exe --version failed"
  [[ -n $version && $cli_said == "tidewren-cli $version" ]] ||
    fail "the installed tidewren-cli.exe --version printed '$cli_said', the installer's version is '$version'"
  say "installed: tidewren-cli.exe --version printed '$cli_said'"
  check_estimated_size
  (cd "$install_dir" && find . -type f ! -path ./Uninstall.exe | sort) >"$work/installed.list"
  installed_version=$version
}

# EstimatedSize: a DWORD, the installed files' size in KB (rounded down, as
# the installer measures it), so it follows what is installed.
check_estimated_size() {
  local type size bytes
  size=$(registry_value "$uninstall_key" EstimatedSize) || { fail "the Add/Remove Programs entry has no EstimatedSize"; return; }
  type=$(registry_type "$uninstall_key" EstimatedSize)
  [[ $type == REG_DWORD && $size =~ ^0x[0-9a-fA-F]+$ ]] || { fail "EstimatedSize is $type '$size', not a DWORD"; return; }
  bytes=$(find "$install_dir" -type f -printf '%s\n' | awk '{n += $1} END {print n + 0}')
  ((size == bytes / 1024)) ||
    fail "EstimatedSize is $((size)) KB, the installed files hold $bytes bytes ($((bytes / 1024)) KB)"
}

# Puts a value or a key into the vendor key, as another program of the vendor would.
put_foreign() {  # put_foreign value|key
  case $1 in
    value) "$runner" reg add "$vendor_key" /v OtherProgramPath /d 'C:\Other' /f ;;
    key) "$runner" reg add "$vendor_key\OtherProgram" /f ;;
  esac </dev/null >/dev/null 2>&1 || fail "could not put a $1 into $vendor_key"
  foreign=$1
}

check_removed() {
  local left
  left=$(find "$install_dir" "$start_menu" 2>/dev/null || true)
  [[ -z $left ]] || fail "left behind after the uninstall: $left"
  ! key_exists "$uninstall_key" || fail "the Add/Remove Programs entry is still there after the uninstall"
  ! key_exists "$install_key" || fail "$install_key is still there after the uninstall"
  case $foreign in
    '') ! key_exists "$vendor_key" || fail "the uninstall left $vendor_key behind, with nothing else in it" ;;
    value) [[ $(registry_value "$vendor_key" OtherProgramPath || true) == 'C:\Other' ]] ||
             fail "the uninstall removed $vendor_key with another program's value in it" ;;
    key) key_exists "$vendor_key\OtherProgram" ||
           fail "the uninstall removed $vendor_key with another program's key in it" ;;
  esac
  remove_foreign
}

outcome() {  # outcome WHAT FAILURES-BEFORE
  if ((failures == $2)); then say "$1 passed"; else say "$1 FAILED"; fi
}

# --- Default: the CLI stays off the PATH ------------------------------------
before=$failures
install
check_installed
[[ $(system_path) != *"$install_dir_windows"* ]] || fail "the default install put itself on the PATH: $(system_path)"
uninstall
check_removed
outcome "silent install and uninstall" "$before"

# --- /ADD_TO_PATH, another program's value in the vendor key -----------------
before=$failures
put_foreign value
install /ADD_TO_PATH
[[ $(system_path) == *"$install_dir_windows\\bin"* ]] || fail "/ADD_TO_PATH: bin\\ is not on the PATH: $(system_path)"
uninstall
check_removed
[[ $(system_path) != *"$install_dir_windows"* ]] || fail "the uninstall left bin\\ on the PATH: $(system_path)"
outcome "install with /ADD_TO_PATH and uninstall, another program's value kept" "$before"

# --- A PATH too long to change safely, another program's key in the vendor key
# The installer handles the PATH in strings of 1024 characters: adding bin\ to
# this one would give a longer one, cut off when written back.
before=$failures
put_foreign key
original_path=$(system_path)
original_path_type=$(registry_type "$environment_key" PATH)
long_path=$original_path
while ((${#long_path} < 1000)); do long_path+=';C:\Tools\placeholder'; done
set_system_path "$original_path_type" "$long_path"
install /ADD_TO_PATH
[[ -f $install_dir/bin/tidewren-cli.exe ]] || fail "with a long PATH: nothing installed"
[[ $(system_path) == "$long_path" ]] ||
  fail "/ADD_TO_PATH changed a PATH of ${#long_path} characters into: $(system_path)"
uninstall
check_removed
[[ $(system_path) == "$long_path" ]] || fail "the uninstall changed a PATH of ${#long_path} characters"
restore_path
outcome "install with /ADD_TO_PATH and a ${#long_path}-character PATH, and uninstall, another program's key kept" "$before"

# --- The zip ------------------------------------------------------------------
before=$failures
mkdir "$work/unpacked"
unpacked=$work/unpacked/$(basename "$zip" .zip)
if ! (cd "$work/unpacked" && cmake -E tar xf "$zip") || [[ ! -d $unpacked ]]; then
  fail "the zip does not unpack into a folder $(basename "$unpacked")"
else
  (cd "$unpacked" && find . -type f | sort) >"$work/zip.list"
  diff "$work/installed.list" "$work/zip.list" >"$work/lists.diff" ||
    fail "the zip (>) and the installer (<) hold different files: $(cat "$work/lists.diff")"
  for text in README.txt LICENSE.txt; do
    ! grep -q $'[^\r]$\|^$' "$unpacked/$text" || fail "$text has lines without Windows line ends"
  done
  zip_said=$(under_wine "$unpacked/bin/tidewren-cli.exe" --version) || fail "the zip's tidewren-cli.exe --version failed"
  [[ $zip_said == "tidewren-cli $installed_version" ]] ||
    fail "the zip's tidewren-cli.exe --version printed '$zip_said', the installer's version is '$installed_version'"
  say "unpacked: tidewren-cli.exe --version printed '$zip_said'"
fi
outcome "the zip" "$before"

say "$failures failures ($(( $(date +%s) - started )) s)"
((failures == 0))
