#!/usr/bin/env bash
# The Debian packages, made as the README says and checked as a user of them
# would:
#
#  - `dpkg-buildpackage -us -uc -b` on a copy of the sources (the tracked and
#    the new files, without build directories), so that nothing is written
#    into the checkout, makes tidewren (the window), tidewren-cli (the CLI and
#    the emulator), libtidewren1 and libtidewren-dev (and their -dbgsym
#    packages) at debian/changelog's version, which is the project's or the
#    project's with +N;
#  - lintian --pedantic finds nothing in them nor in the source package: no
#    error, no warning, no tag at all;
#  - the control fields, the dependencies between the four packages, the
#    library's SONAME, shlibs, symbols file (every function of the header)
#    and ldconfig trigger; each file in the package it belongs to, none
#    outside /usr, none in two packages, no run path, no path of the build;
#    the copyright file in Debian's format with LICENSE's holder and text;
#  - the upgrade from the tidewren that held the CLI and the emulator (up to
#    1.1.3.30), with dpkg in a scratch database: tidewren-cli alone is
#    refused while that tidewren is installed, and with the new tidewren it
#    takes their files over;
#  - tidewren-cli alone: what apt would install for it into an empty system
#    holds no Qt or X package, and none of its programs loads a Qt or X
#    library; unpacked alone with the library into an empty directory
#    (dpkg-deb -x: the files as the packages ship them, used with this
#    system's libraries, which a root without them could not run),
#    tidewren-cli probes a packaged tidewren-sim and changes its model;
#  - all four unpacked together, the programs start on the packaged library:
#    the window makes the model change by itself under Xvfb; a C99 program
#    builds against the library through pkg-config and through
#    find_package(Tidewren) and runs; the desktop entry and AppStream
#    metainfo validate.
#
# Usage: deb_test.sh SOURCE-DIR
# DEB_BUILD_OPTIONS passes through to dpkg-buildpackage (CI: "nocheck parallel=N").
set -uo pipefail

source_dir=$(realpath "$1")
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../support/fail.sh
source "$tests_dir/support/fail.sh"
# shellcheck source=../support/running_copies.sh
source "$tests_dir/support/running_copies.sh"
# shellcheck source=../../scripts/sim-port.sh
source "$tests_dir/../scripts/sim-port.sh"
die() {
  echo "FAIL: $*" >&2
  exit 1
}
note() { echo "-- $*"; }

for tool in dpkg-buildpackage dpkg-parsechangelog dpkg-deb dpkg dpkg-query apt-get lintian cmake \
    pkg-config cc readelf ldd desktop-file-validate appstreamcli Xvfb; do
  command -v "$tool" >/dev/null ||
    die "$tool is missing (scripts/install-deps.sh --package installs what the package test needs)"
done

version=$(sed -n 's/^project(Tidewren VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || die "no project version in $source_dir/CMakeLists.txt"
# The packages' version: the programs', with +N when only the packaging changed.
package_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version) ||
  die "dpkg-parsechangelog could not read debian/changelog"
[[ $package_version == "$version" ||
   ($package_version == "$version+"* && ${package_version#"$version+"} =~ ^[0-9]+$) ]] ||
  die "debian/changelog is at $package_version, project() at $version: expected $version or $version+N"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

work=$(mktemp -d)
cleanup() {
  stop_sim 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The programs save settings and announce emulated ports: keep that in here.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset LD_LIBRARY_PATH PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR

# ---- Build ------------------------------------------------------------------

# The sources as they are now: in a git checkout its tracked files and the new
# ones it does not ignore; elsewhere the tree without build directories.
copy=$work/src/tidewren-$package_version
mkdir -p "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e $f || -L $f ]] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -C "$copy" -xf - || die "copying the sources failed"
else
  tar -C "$source_dir" --exclude=./.git --exclude='./build*' --exclude=./fuzz-corpus -cf - . |
    tar -C "$copy" -xf - || die "copying the sources failed"
fi

# The source package too, for lintian's checks of debian/ (before the build,
# which leaves its files in the tree).
(cd "$work/src" && dpkg-source -b "$(basename "$copy")") >"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; die "dpkg-source -b failed"; }
dsc=$work/src/tidewren_$package_version.dsc

note "dpkg-buildpackage -us -uc -b (DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-})"
started=$SECONDS
(cd "$copy" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
  { grep -m 20 -E -B 2 -A 4 'error:|CMake Error|Error [0-9]' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
    die "dpkg-buildpackage failed (its errors are above)"; }
note "built in $((SECONDS - started)) s"
out_dir=$work/src
changes=$out_dir/tidewren_${package_version}_${arch}.changes
[[ -f $changes ]] || die "no $(basename "$changes"); made: $(ls "$out_dir")"

packages=(tidewren tidewren-cli libtidewren1 libtidewren-dev)
declare -A deb
for p in "${packages[@]}"; do
  deb[$p]=$out_dir/${p}_${package_version}_${arch}.deb
  [[ -f ${deb[$p]} ]] || die "no ${p}_${package_version}_${arch}.deb; made: $(ls "$out_dir")"
done
mapfile -t others < <(find "$out_dir" -maxdepth 1 -name '*.deb' -printf '%f\n' |
  grep -vxF -f <(for p in "${packages[@]}" "${packages[@]/%/-dbgsym}"; do
                   echo "${p}_${package_version}_${arch}.deb"; done))
[[ ${#others[@]} -eq 0 ]] || fail "packages nobody asked for: ${others[*]}"

# ---- lintian ------------------------------------------------------------------

note "lintian --pedantic -I -E $(basename "$changes") $(basename "$dsc")"
# Its temporary files go with ours: it leaves some behind.
mkdir -p "$work/lintian-tmp"
TMPDIR=$work/lintian-tmp lintian --pedantic -I -E "$changes" "$dsc" >"$work/lintian.out" 2>"$work/lintian.err"
lintian_status=$?
cat "$work/lintian.out"
# Its only other output is the notice that it runs as root.
grep -v '^running with root privileges is not recommended!$' "$work/lintian.err" >&2
[[ $lintian_status -eq 0 ]] || fail "lintian ended with status $lintian_status"
# Every tag, information and pedantic ones included, is fixed rather than lived with.
tags=$(grep -E '^[EWIPX]: ' "$work/lintian.out")
[[ -z $tags ]] || fail "lintian tags: $tags"

# ---- Control fields -------------------------------------------------------------

field() { dpkg-deb -f "${deb[$1]}" "$2"; }
for p in "${packages[@]}"; do
  [[ $(field "$p" Package) == "$p" ]] || fail "$p: Package: $(field "$p" Package)"
  [[ $(field "$p" Version) == "$package_version" ]] ||
    fail "$p: Version $(field "$p" Version), expected $package_version"
  [[ $(field "$p" Architecture) == "$arch" ]] || fail "$p: Architecture: $(field "$p" Architecture)"
  [[ $(field "$p" Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] ||
    fail "$p: Maintainer is not 'Name <address>': $(field "$p" Maintainer)"
  [[ -n $(field "$p" Section) ]] || fail "$p: no Section"
  [[ -z $(field "$p" Homepage) ]] || fail "$p: a Homepage, while the project has none: $(field "$p" Homepage)"
  [[ $(field "$p" Description | wc -l) -ge 2 ]] || fail "$p: Description has no long text"
done
for p in libtidewren1 libtidewren-dev; do
  [[ $(field "$p" Multi-Arch) == same ]] || fail "$p: Multi-Arch '$(field "$p" Multi-Arch)', expected same"
done

# Depends as NAME or "NAME (OP VERSION)", one per line.
depends_of() { field "$1" Depends | tr ',' '\n' | sed -e 's/^ *//' -e 's/ *$//'; }
expect_depends() {  # PACKAGE RELATION...
  local p=$1 relation
  shift
  for relation in "$@"; do
    if [[ $relation == *'('* ]]; then
      grep -qxF "$relation" <(depends_of "$p") || fail "$p: Depends lacks '$relation': $(field "$p" Depends)"
    else
      grep -qxF "$relation" <(depends_of "$p" | awk '{print $1}') ||
        fail "$p: Depends lacks $relation: $(field "$p" Depends)"
    fi
  done
}
# From dpkg-shlibdeps: the runtimes, Qt for the window, libudev for the CLI's
# port list, and the library through its symbols file; the window brings the
# CLI its no-display message sends the user to.
expect_depends tidewren libc6 libstdc++6 libqt6widgets6 "libtidewren1 (>= $version)" \
  "tidewren-cli (= $package_version)"
expect_depends tidewren-cli libc6 libstdc++6 libudev1 "libtidewren1 (>= $version)"
expect_depends libtidewren1 libc6 libstdc++6
expect_depends libtidewren-dev "libtidewren1 (= $package_version)"

# ---- Files -------------------------------------------------------------------

root=$work/root
mkdir -p "$root"
for p in "${packages[@]}"; do
  dpkg-deb -c "${deb[$p]}" | awk -v p="$p" '$1 !~ /^d/ {print $6, p}' >>"$work/contents"
  dpkg-deb -x "${deb[$p]}" "$root" || die "dpkg-deb -x ${deb[$p]} failed"
done
outside=$(awk '$1 !~ /^\.\/usr\// || $1 ~ /^\.\/usr\/local\// {print}' "$work/contents")
[[ -z $outside ]] || fail "files outside /usr or in /usr/local: $outside"
twice=$(awk '{print $1}' "$work/contents" | sort | uniq -d)
[[ -z $twice ]] || fail "files in two packages: $twice"

lib=$root/usr/lib/$multiarch
# Each program with its manual page is in its own package: the window needs
# Qt, the CLI and the emulator must not.
declare -A package_of=([tidewren]=tidewren [tidewren-cli]=tidewren-cli [tidewren-sim]=tidewren-cli)
programs=("${!package_of[@]}")
declare -A expected_files=(
  [libtidewren1]="usr/lib/$multiarch/libtidewren.so.1"
  [libtidewren-dev]="usr/include/tidewren/sapi.h usr/lib/$multiarch/libtidewren.so
                     usr/lib/$multiarch/pkgconfig/tidewren.pc
                     usr/lib/$multiarch/cmake/Tidewren/TidewrenConfig.cmake
                     usr/lib/$multiarch/cmake/Tidewren/TidewrenConfigVersion.cmake"
)
for program in "${programs[@]}"; do
  expected_files[${package_of[$program]}]+=" usr/bin/$program"
done
for page in "$source_dir"/data/man/*.1; do
  program=$(basename "$page" .1)
  if [[ -z ${package_of[$program]:-} ]]; then
    fail "the manual page $(basename "$page") is of no program this test knows"
  else
    expected_files[${package_of[$program]}]+=" usr/share/man/man1/$program.1.gz"
  fi
done
# The window's menu entry, metainfo and icon.
for f in "$source_dir"/data/*.desktop; do expected_files[tidewren]+=" usr/share/applications/${f##*/}"; done
for f in "$source_dir"/data/*.metainfo.xml; do expected_files[tidewren]+=" usr/share/metainfo/${f##*/}"; done
for f in "$source_dir"/data/*.svg; do expected_files[tidewren]+=" usr/share/icons/hicolor/scalable/apps/${f##*/}"; done
for p in "${packages[@]}"; do
  for f in ${expected_files[$p]} usr/share/doc/$p/copyright usr/share/doc/$p/changelog.gz; do
    grep -qxF "./$f $p" "$work/contents" || fail "$p lacks /$f"
  done
done
# Every shell's completion, wherever data/CMakeLists.txt installs it.
for f in "$source_dir"/data/completion/*; do
  grep -qE "^\./usr/share/.*/$(basename "$f") tidewren-cli\$" "$work/contents" ||
    fail "tidewren-cli lacks the completion $(basename "$f")"
done
[[ -e $lib/libtidewren.so.1 ]] || die "cannot go on without the library"

# The library: its SONAME is the package's name, with shlibs, symbols and the
# ldconfig trigger in the package.
soname=$(readelf -d "$lib/libtidewren.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == libtidewren.so.1 ]] || fail "the library's SONAME is '$soname', the package is libtidewren1"
control=$work/control-libtidewren1
dpkg-deb -e "${deb[libtidewren1]}" "$control"
# shlibs asks for the package's own version (debhelper's default); the symbols
# file, which dpkg-shlibdeps prefers, for the version each function came with.
[[ $(cat "$control/shlibs" 2>/dev/null) == "libtidewren 1 libtidewren1 (>= $package_version)" ]] ||
  fail "libtidewren1: shlibs is '$(cat "$control/shlibs" 2>/dev/null)'"
grep -qx 'activate-noawait ldconfig' "$control/triggers" 2>/dev/null ||
  fail "libtidewren1: no ldconfig trigger"
header_functions=$(grep -o 'SAPI_CALL sAPI_[A-Za-z_]*(' "$root/usr/include/tidewren/sapi.h" |
  sed -e 's/^SAPI_CALL //' -e 's/($//' | sort)
exported=$(readelf --dyn-syms -W "$lib/libtidewren.so.1" |
  awk '$7 != "UND" && $5 == "GLOBAL" && $4 == "FUNC" {print $8}' | sort)
in_symbols=$(sed -n 's/^ \(sAPI_[A-Za-z_]*\)@Base .*/\1/p' "$control/symbols" 2>/dev/null | sort)
[[ -n $header_functions ]] || fail "no sAPI_ function found in the header"
[[ $exported == "$header_functions" ]] ||
  fail "the library exports other functions than the header declares: $(diff <(echo "$header_functions") <(echo "$exported"))"
[[ $in_symbols == "$header_functions" ]] ||
  fail "the symbols file lists other functions than the header declares: $(diff <(echo "$header_functions") <(echo "$in_symbols"))"

# Stripped, hardened, no run path, and nothing pointing back into the build.
while IFS= read -r -d '' f; do
  [[ $(head -c 4 "$f") == $'\x7fELF' ]] || continue
  name=${f#"$root"}
  dynamic=$(readelf -d "$f")
  rpath=$(grep -E '\((RPATH|RUNPATH)\)' <<<"$dynamic")
  [[ -z $rpath ]] || fail "$name has a run path: $rpath"
  grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$name is not linked with -z now"
  sections=$(readelf -S -W "$f")
  if grep -qE ' \.(debug_info|comment|symtab) ' <<<"$sections"; then
    fail "$name is not stripped: $(grep -oE ' \.(debug_info|comment|symtab) ' <<<"$sections" | tr -d '\n')"
  fi
  grep -qE '__[a-z]+_chk@' <(readelf --dyn-syms -W "$f") || fail "$name calls no fortified function"
done < <(find "$root/usr/bin" "$lib" -maxdepth 1 -type f -print0)
leaks=$(grep -rlF -e "$work" -e "$source_dir" "$root" 2>/dev/null)
[[ -z $leaks ]] || fail "files name the build or source directory: ${leaks//$root/}"

# The copyright file: Debian's machine-readable format, LICENSE's holder and text.
copyright=$root/usr/share/doc/tidewren/copyright
[[ $(head -n 1 "$copyright") == \
   "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "copyright: first line is not the Format field"
bad_lines=$(grep -nEv '^$|^[A-Za-z-]+: ?|^ ' "$copyright")
[[ -z $bad_lines ]] || fail "copyright: neither field nor continuation: $bad_lines"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
files_paragraph=$(awk '/^Files: \*$/{p=1} p&&/^$/{exit} p' "$copyright")
grep -qxF "Copyright: $holder" <<<"$files_paragraph" ||
  fail "copyright: the 'Files: *' paragraph lacks 'Copyright: $holder' (LICENSE's holder)"
grep -qx "License: Expat" <<<"$files_paragraph" ||
  fail "copyright: the 'Files: *' paragraph lacks 'License: Expat'"
license_text=$(awk '/^License: Expat$/{n++} n==2&&!/^License: /{ if (!/^ /) exit; print }' "$copyright" |
  sed -e 's/^ \.$//' -e 's/^ //')
[[ $license_text == "$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")" ]] ||
  fail "copyright: the license text differs from LICENSE"
for p in tidewren-cli libtidewren1 libtidewren-dev; do
  cmp -s "$copyright" "$root/usr/share/doc/$p/copyright" || fail "$p: another copyright file than tidewren's"
done

# ---- The upgrade from the tidewren that held the CLI ------------------------------

# Up to 1.1.3.30 the package tidewren held tidewren-cli and tidewren-sim with
# their manual pages and completions. A stand-in for it (those files, empty)
# goes into a scratch root and dpkg database; then the new packages are
# unpacked over it, where Breaks and Replaces act, as apt hands them to dpkg:
# tidewren-cli alone must be refused (it would leave that tidewren without its
# programs), and tidewren-cli unpacked before the new tidewren
# (--auto-deconfigure, as apt runs dpkg) must take the files over and keep
# them. They are not configured: the scratch root has neither what they
# depend on nor a shell for their maintainer scripts.
whole_version=1.1.3.30
upgrade=$work/upgrade
admindir=$upgrade/var/lib/dpkg
stand_in=$work/stand-in
mkdir -p "$stand_in/DEBIAN" "$admindir/updates" "$admindir/info"
: >"$admindir/status"
moved=$(awk '$2 == "tidewren-cli" && $1 !~ /^\.\/usr\/share\/doc\// {print $1}' "$work/contents")
while read -r f; do mkdir -p "$stand_in/${f%/*}" && : >"$stand_in/$f"; done <<<"$moved"
cat >"$stand_in/DEBIAN/control" <<EOF
Package: tidewren
Version: $whole_version
Architecture: $arch
Maintainer: $(field tidewren Maintainer)
Description: stand-in for tidewren $whole_version
 It holds, empty, the files that tidewren-cli holds now.
EOF
scratch_dpkg() { dpkg --root="$upgrade" --log=/dev/null "$@" >"$work/upgrade.log" 2>&1; }
scratch_state() { dpkg-query --admindir="$admindir" -W -f '${Version} ${db:Status-Status}' "$1" 2>/dev/null; }
# tidewren-cli, refused, may be known to dpkg but has nothing unpacked.
cli_absent() { [[ $(scratch_state tidewren-cli) =~ ^(\ not-installed)?$ ]]; }
if ! dpkg-deb --root-owner-group -b "$stand_in" "$work/stand-in.deb" >"$work/upgrade.log" 2>&1 ||
    ! scratch_dpkg -i "$work/stand-in.deb"; then
  fail "could not install a stand-in for tidewren $whole_version: $(cat "$work/upgrade.log")"
else
  if scratch_dpkg --unpack "${deb[tidewren-cli]}"; then
    fail "dpkg installed tidewren-cli alone over tidewren $whole_version, which held its files (no Breaks)"
  elif ! grep -q 'would break tidewren' "$work/upgrade.log" ||
      [[ $(scratch_state tidewren) != "$whole_version installed" ]] || ! cli_absent; then
    fail "tidewren-cli alone over tidewren $whole_version: not refused for breaking it: $(cat "$work/upgrade.log")"
  fi
  if ! scratch_dpkg --unpack --auto-deconfigure "${deb[tidewren-cli]}" "${deb[tidewren]}"; then
    fail "the upgrade from tidewren $whole_version failed: $(cat "$work/upgrade.log")"
  fi
  for p in tidewren tidewren-cli; do
    [[ $(scratch_state $p) == "$package_version unpacked" ]] || fail "after the upgrade $p is '$(scratch_state $p)'"
  done
  while read -r f; do
    owner=$(dpkg-query --admindir="$admindir" -S "${f#.}" 2>/dev/null)
    [[ $owner == "tidewren-cli: ${f#.}" ]] || fail "after the upgrade ${f#.} belongs to '${owner%%:*}', not tidewren-cli"
    cmp -s "$upgrade/$f" "$root/$f" || fail "after the upgrade ${f#.} is not tidewren-cli's (gone or the old one)"
  done <<<"$moved"
fi

# ---- tidewren-cli alone -------------------------------------------------------------

# Neither what it depends on nor the programs it holds may bring the desktop:
# package and library names of Qt, X, Wayland and OpenGL.
desktop_packages='^(libqt[0-9]|qt[0-9]|libx11|libxcb|libxau|libxdmcp|libxext|libxrender|libxi[0-9]|libxkb|x11-|xkb-data|libwayland|libgl[0-9x]|libegl|libopengl|libgbm|libdrm)'
desktop_libraries='^(libQt[0-9]|libX|libxcb|libxkbcommon|libwayland|libGL|libEGL|libOpenGL|libgbm|libdrm)'

ours_needed() {  # PACKAGE: it and the packages of ours its Depends need, one a line
  local p=$1 d
  echo "$p"
  for d in $(depends_of "$p" | awk '{print $1}'); do
    [[ -z ${deb[$d]:-} ]] || ours_needed "$d"
  done
}
# What apt would install for these package files into a system with nothing
# installed (an empty status file of our own), from this system's package lists.
apt_would_install() {  # DEB...: the packages' names, one a line
  : >"$work/empty-status"
  apt-get install -s -q --no-install-recommends -o Dir::State::status="$work/empty-status" \
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= "$@" 2>"$work/apt.err" |
    awk '$1 == "Inst" {print $2}'
}
debs_of() { local p; for p in "$@"; do echo "${deb[$p]}"; done; }
one_line() { tr '\n' ' ' <<<"$1"; }

mapfile -t cli_packages < <(ours_needed tidewren-cli | sort -u)
mapfile -t cli_debs < <(debs_of "${cli_packages[@]}")
mapfile -t window_packages < <(ours_needed tidewren | sort -u)
mapfile -t window_debs < <(debs_of "${window_packages[@]}")
note "what apt would install for ${cli_packages[*]}, and for tidewren"
if ! cli_closure=$(apt_would_install "${cli_debs[@]}"); then
  fail "apt cannot install ${cli_packages[*]} (are the package lists there? apt-get update): $(cat "$work/apt.err")"
elif ! grep -qx libc6 <<<"$cli_closure"; then
  fail "apt would install no libc6 for ${cli_packages[*]} into an empty system: $(one_line "$cli_closure")"
else
  desktop=$(grep -E "$desktop_packages" <<<"$cli_closure")
  [[ -z $desktop ]] || fail "apt would install Qt or X with tidewren-cli: $(one_line "$desktop")"
fi
# The window does bring them: the same look finds Qt and X there.
window_closure=$(apt_would_install "${window_debs[@]}") ||
  fail "apt cannot install tidewren: $(cat "$work/apt.err")"
window_desktop=$(grep -E "$desktop_packages" <<<"$window_closure")
grep -q '^libqt' <<<"$window_desktop" && grep -q '^libx' <<<"$window_desktop" ||
  fail "the look for Qt and X packages finds none among tidewren's: $(one_line "$window_closure")"

# Unpacked alone into an empty directory: no program or library in it loads
# Qt or X (the window does), and the CLI changes the model of the emulator.
cli_root=$work/cli-root
mkdir -p "$cli_root"
for p in "${cli_packages[@]}"; do dpkg-deb -x "${deb[$p]}" "$cli_root" || die "dpkg-deb -x ${deb[$p]} failed"; done
cli_lib=$cli_root/usr/lib/$multiarch
loads() { LD_LIBRARY_PATH=$cli_lib ldd "$1" | awk '{print $1 ($3 == "not" ? " not-found" : "")}'; }
while IFS= read -r -d '' f; do
  [[ $(od -An -tx1 -N4 "$f" | tr -d ' ') == 7f454c46 ]] || continue  # ELF
  loaded=$(loads "$f")
  missing=$(grep ' not-found$' <<<"$loaded")
  [[ -z $missing ]] || fail "${f#"$cli_root"} from tidewren-cli alone finds no: $(one_line "$missing")"
  desktop=$(grep -E "$desktop_libraries" <<<"$loaded")
  [[ -z $desktop ]] || fail "${f#"$cli_root"} from tidewren-cli loads Qt or X: $(one_line "$desktop")"
done < <(find "$cli_root" -type f -print0)
grep -E "$desktop_libraries" <(loads "$root/usr/bin/tidewren") | grep -q '^libQt' ||
  fail "the look for Qt and X libraries finds none loaded by the window: $(one_line "$(loads "$root/usr/bin/tidewren")")"

export LD_LIBRARY_PATH=$cli_lib
memory=$work/memory.bin
if ! start_sim "$cli_root/usr/bin/tidewren-sim" "$work" --model gekko --save "$memory"; then
  fail "tidewren-sim from tidewren-cli did not start: $(cat "$work/sim.err")"
else
  out=$("$cli_root/usr/bin/tidewren-cli" --quiet probe --port "$sim_port" 2>&1)
  [[ $out == Gekko ]] || fail "tidewren-cli probe against tidewren-sim: '$out', expected Gekko"
  out=$("$cli_root/usr/bin/tidewren-cli" --quiet set-model --port "$sim_port" vyper 2>&1)
  [[ $out == Vyper ]] || fail "tidewren-cli set-model vyper against tidewren-sim: '$out', expected Vyper"
  stop_sim || fail "tidewren-sim from tidewren-cli ended with status $?"
  # The emulator saves its memory as it ends.
  at_0x24=$(od -An -tx1 -j 36 -N 1 "$memory" 2>/dev/null | tr -d ' \n')
  [[ $at_0x24 == 0a ]] || fail "after set-model vyper the emulator holds '$at_0x24' at 0x24, expected 0a"
fi
stop_sim 2>/dev/null || true
left=$(running_copies "$cli_root/usr/bin/tidewren-sim")
[[ -z $left ]] || fail "tidewren-sim from tidewren-cli still runs after the test stopped it: pid $left"
unset LD_LIBRARY_PATH

# ---- The programs, on the packaged library ---------------------------------------

export LD_LIBRARY_PATH=$lib
for p in "${programs[@]}"; do
  exe=$root/usr/bin/$p
  grep -q 'NEEDED.*libtidewren' <(readelf -d "$exe") || continue
  resolved=$(ldd "$exe" | awk '/libtidewren/ {print ($3 == "not" ? "nowhere (not found)" : $3)}')
  [[ $resolved == "$lib"/* ]] || fail "$p loads libtidewren from '$resolved', not from the package"
done
for p in "${programs[@]}"; do
  out=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$p" --version 2>&1)
  [[ $out == "$p $version" ]] || fail "$p --version: '$out'"
done

# The window presses "Do It" by itself under Xvfb against a packaged emulator
# and the emulator then holds the new model code.
note "the window under Xvfb (tests/app/end_to_end.sh)"
bash "$tests_dir/app/end_to_end.sh" "$root/usr/bin/tidewren" "$root/usr/bin/tidewren-sim" \
  >"$work/window.log" 2>&1 || fail "the packaged window: $(cat "$work/window.log")"
unset LD_LIBRARY_PATH

# ---- A C program on the packaged library ---------------------------------------

cat >"$work/use_sapi.c" <<'EOF'
/* Opens a port that does not exist and reports what the library says. */
#include <stdio.h>
#include <tidewren/sapi.h>

int main(void) {
  const char *message = NULL;
  int32_t opened = sAPI_OpenCommPort("/nonexistent/tidewren-port", 3);
  int32_t code = sAPI_GetErrorMessage(&message);
  printf("opened %d, delay %d, error %d: %s\n", (int)opened, (int)sAPI_SetCommDelay(0),
         (int)code, message != NULL ? message : "(none)");
  return 0;
}
EOF
check_use_sapi() {  # how it was built, the program
  local what=$1 exe=$2 resolved out
  resolved=$(ldd "$exe" | awk '/libtidewren/ {print ($3 == "not" ? "nowhere (not found)" : $3)}')
  [[ $resolved == "$lib"/* ]] || fail "$what: the program loads libtidewren from '$resolved'"
  out=$("$exe" 2>&1)
  [[ $out =~ ^opened\ 0,\ delay\ 3,\ error\ [1-9][0-9]*:\ Can\'t\ Open\ Com\ Port$ ]] ||
    fail "$what: the program printed '$out'"
}

# pkg-config, on the unpacked tree as a sysroot.
export PKG_CONFIG_LIBDIR=$lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root
pc_dirs=$(for v in prefix libdir includedir; do PKG_CONFIG_SYSROOT_DIR='' pkg-config --variable=$v tidewren; done)
[[ $pc_dirs == "/usr"$'\n'"/usr/lib/$multiarch"$'\n'"/usr/include" ]] ||
  fail "tidewren.pc: prefix, libdir, includedir: $(echo $pc_dirs)"
[[ $(pkg-config --modversion tidewren) == "$version" ]] || fail "tidewren.pc: version $(pkg-config --modversion tidewren)"
read -r -a pc_flags <<<"$(pkg-config --cflags --libs tidewren)"
if cc -std=c99 -pedantic -Wall -Wextra -Werror "$work/use_sapi.c" "${pc_flags[@]}" \
    -o "$work/use_sapi_pkgconfig" 2>"$work/cc.log"; then
  LD_LIBRARY_PATH=$lib check_use_sapi pkg-config "$work/use_sapi_pkgconfig"
else
  fail "the C program does not build with pkg-config (${pc_flags[*]}): $(cat "$work/cc.log")"
fi
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR

# CMake, find_package(Tidewren) from the unpacked tree.
mkdir -p "$work/consumer"
cp "$work/use_sapi.c" "$work/consumer/"
cat >"$work/consumer/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(UseTidewren LANGUAGES C)
find_package(Tidewren REQUIRED)
file(WRITE ${CMAKE_BINARY_DIR}/tidewren_dir.txt "${Tidewren_DIR}")
add_executable(use_sapi use_sapi.c)
set_target_properties(use_sapi PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(use_sapi PRIVATE -pedantic -Wall -Wextra -Werror)
target_link_libraries(use_sapi PRIVATE Tidewren::tidewren)
EOF
if cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$root/usr" \
      >"$work/consumer.log" 2>&1 &&
    cmake --build "$work/consumer/build" >>"$work/consumer.log" 2>&1; then
  found=$(cat "$work/consumer/build/tidewren_dir.txt")
  [[ $found == "$lib/cmake/Tidewren" ]] || fail "find_package(Tidewren) found '$found'"
  # Linked by the full path CMake imported: it runs without LD_LIBRARY_PATH.
  check_use_sapi CMake "$work/consumer/build/use_sapi"
else
  fail "the C program does not build with find_package(Tidewren): $(cat "$work/consumer.log")"
fi

# ---- Desktop entry and AppStream metainfo -------------------------------------

shopt -s nullglob
desktops=("$root"/usr/share/applications/*.desktop)
metainfos=("$root"/usr/share/metainfo/*.xml)
source_desktops=("$source_dir"/data/*.desktop)
source_metainfos=("$source_dir"/data/*.metainfo.xml)
shopt -u nullglob
[[ ${#source_desktops[@]} -gt 0 && ${#source_metainfos[@]} -gt 0 ]] ||
  fail "the sources have no data/*.desktop or no data/*.metainfo.xml"
for f in "${source_desktops[@]}"; do
  [[ -f $root/usr/share/applications/$(basename "$f") ]] ||
    fail "tidewren lacks /usr/share/applications/$(basename "$f")"
done
for f in "${source_metainfos[@]}"; do
  [[ -f $root/usr/share/metainfo/$(basename "$f") ]] ||
    fail "tidewren lacks /usr/share/metainfo/$(basename "$f")"
done
for f in "${desktops[@]}"; do
  name=${f#"$root"}
  out=$(desktop-file-validate "$f" 2>&1) || fail "desktop-file-validate $name: $out"
  [[ -z $out ]] || note "desktop-file-validate $name: $out"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$f" | head -n 1)
  [[ -x $root/usr/bin/${exec_program##*/} ]] || fail "$name: Exec names '$exec_program', not a program of the package"
  icon=$(sed -n 's/^Icon=//p' "$f" | head -n 1)
  if [[ -n $icon && -z $(find "$root/usr/share/icons" -name "$icon.*" 2>/dev/null) ]]; then
    fail "$name: the icon '$icon' is not in the package"
  fi
done
for f in "${metainfos[@]}"; do
  name=${f#"$root"}
  out=$(appstreamcli validate --no-net "$f" 2>&1) || fail "appstreamcli validate $name: $out"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$f")
  if [[ -n $launchable && ! -f $root/usr/share/applications/$launchable ]]; then
    fail "$name: launches $launchable, which the package does not install"
  fi
done

if [[ $failures -gt 0 ]]; then
  echo "deb test: $failures check(s) failed" >&2
  exit 1
fi
echo "deb test: ${packages[*]} $package_version ($arch) build, pass lintian and work unpacked"
