#!/usr/bin/env bash
# The Debian package and the installed trees, checked as a user of them would:
#
#  - cpack makes tidewren_<version>_<arch>.deb with the control fields, the
#    dependencies from dpkg-shlibdeps, no run path, no path of the build, and
#    the copyright file in Debian's format with LICENSE's text;
#  - unpacked into a throw-away root, its programs start on its own library
#    (tidewren-cli probes a tidewren-sim from the package), a C99 program
#    builds against the library through pkg-config and through
#    find_package(Tidewren) and runs, and the desktop entry and AppStream
#    metainfo it installs validate;
#  - `cmake --install --prefix` into /usr/local and /opt/tidewren (under
#    DESTDIR) gives a pkg-config file whose -I and -L name the installed
#    directories, and programs that start without LD_LIBRARY_PATH.
#
# Usage: package_test.sh BUILD-DIR SOURCE-DIR VERSION LIBDIR WINDOW(yes|no)
#   LIBDIR: the build's CMAKE_INSTALL_LIBDIR; WINDOW: whether the window is built.
set -uo pipefail
# shellcheck source=../../scripts/sim-port.sh
source "$(dirname "$0")/../../scripts/sim-port.sh"

build=$(realpath "$1")
source_dir=$(realpath "$2")
version=$3
libdir=$4
window=$5

# shellcheck source=../support/fail.sh
source "$(dirname "$0")/../support/fail.sh"
# shellcheck source=../support/running_copies.sh
source "$(dirname "$0")/../support/running_copies.sh"
die() {
  echo "FAIL: $*" >&2
  exit 1
}
note() { echo "-- $*"; }

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file pkg-config cc readelf ldd \
    desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null ||
    die "$tool is missing (scripts/install-deps.sh installs what the package test needs)"
done

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid"
    wait "$sim_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# The programs save settings and announce emulated ports: keep that in here.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset LD_LIBRARY_PATH PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR

# ---- The package ----------------------------------------------------------

arch=$(dpkg --print-architecture)
deb_name=tidewren_${version}_${arch}.deb
note "cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; die "cpack failed"; }
mapfile -t debs < <(find "$work/cpack" -maxdepth 1 -name '*.deb' -printf '%f\n')
[[ ${#debs[@]} -eq 1 && ${debs[0]} == "$deb_name" ]] ||
  die "expected one package named $deb_name, got: ${debs[*]:-none}"
deb=$work/cpack/$deb_name

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tidewren ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), expected $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer is not 'Name <address>': $(field Maintainer)"
[[ -n $(field Section) ]] || fail "no Section"
description=$(field Description)
[[ $(wc -l <<<"$description") -ge 2 ]] || fail "Description has no long text: $description"
# dpkg-shlibdeps ran: the C and C++ runtimes, and Qt for the window.
depends=$(field Depends)
expected_depends=(libc6 libstdc++6)
[[ $window == yes ]] && expected_depends+=(libqt6widgets6 libqt6serialport6)
depends_names=$(tr ',|' '\n' <<<"$depends" | awk '{print $1}')
for dep in "${expected_depends[@]}"; do
  grep -qxF "$dep" <<<"$depends_names" || fail "Depends lacks $dep: $depends"
done

outside=$(dpkg-deb -c "$deb" | awk '$6 !~ /^\.\/(usr\/.*)?$/ || $6 ~ /^\.\/usr\/local\// {print $6}')
[[ -z $outside ]] || fail "files outside /usr or in /usr/local: $outside"

root=$work/root
dpkg -x "$deb" "$root" || die "dpkg -x failed"
lib=$root/usr/$libdir
programs=(tidewren-cli tidewren-sim)
[[ $window == yes ]] && programs+=(tidewren)
expected_files=(
  "${programs[@]/#/usr/bin/}"
  usr/include/tidewren/sapi.h
  "usr/$libdir/libtidewren.so.1"
  "usr/$libdir/libtidewren.so"
  "usr/$libdir/pkgconfig/tidewren.pc"
  "usr/$libdir/cmake/Tidewren/TidewrenConfig.cmake"
  "usr/$libdir/cmake/Tidewren/TidewrenConfigVersion.cmake"
  usr/share/doc/tidewren/copyright
)
for f in "${expected_files[@]}"; do
  [[ -e $root/$f ]] || fail "the package lacks /$f"
done
[[ -e $lib/libtidewren.so.1 ]] || die "cannot go on without the library"

# No run path in a package for /usr, and nothing pointing back into the build.
while IFS= read -r -d '' f; do
  if file -b "$f" | grep -q '^ELF'; then
    rpath=$(readelf -d "$f" | grep -E '\((RPATH|RUNPATH)\)')
    [[ -z $rpath ]] || fail "${f#"$root"} has a run path: $rpath"
  fi
done < <(find "$root/usr/bin" "$lib" -maxdepth 1 -type f -print0)
leaks=$(grep -rlF -e "$build" -e "$source_dir" -e _CPack_Packages "$root" 2>/dev/null)
[[ -z $leaks ]] || fail "files name the build or source directory: ${leaks//$root/}"

# The copyright file: Debian's machine-readable format, LICENSE's holder and text.
copyright=$root/usr/share/doc/tidewren/copyright
if [[ -f $copyright ]]; then
  [[ $(head -n 1 "$copyright") == \
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "copyright: first line is not the Format field"
  bad_lines=$(grep -nEv '^$|^[A-Za-z-]+: ?|^ ' "$copyright")
  [[ -z $bad_lines ]] || fail "copyright: neither field nor continuation: $bad_lines"
  holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
  files_paragraph=$(awk '/^Files: \*$/{p=1} p&&/^$/{exit} p' "$copyright")
  grep -qxF "Copyright: $holder" <<<"$files_paragraph" ||
    fail "copyright: the 'Files: *' paragraph lacks 'Copyright: $holder'"
  grep -qx "License: Expat" <<<"$files_paragraph" ||
    fail "copyright: the 'Files: *' paragraph lacks 'License: Expat'"
  license_text=$(awk '/^License: Expat$/{p=1; next} p&&/^[^ ]/{exit} p' "$copyright" |
    sed -e 's/^ \.$//' -e 's/^ //')
  if [[ $license_text != "$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")" ]]; then
    fail "copyright: the license text differs from LICENSE"
  fi
fi

# ---- The package's programs, on the package's library ---------------------

# Runs a program from the unpacked package on the unpacked library.
run_packaged() { LD_LIBRARY_PATH=$lib "$@"; }
for p in "${programs[@]}"; do
  exe=$root/usr/bin/$p
  [[ -x $exe ]] || continue
  if readelf -d "$exe" | grep -q 'NEEDED.*libtidewren'; then
    resolved=$(run_packaged ldd "$exe" | awk '/libtidewren/ {print ($3 == "not" ? "nowhere (not found)" : $3)}')
    [[ $resolved == "$lib"/* ]] || fail "$p loads libtidewren from '$resolved', not from the package"
  fi
done

out=$(run_packaged "$root/usr/bin/tidewren-cli" --version 2>&1)
[[ $out == "tidewren-cli $version" ]] || fail "tidewren-cli --version: '$out'"
out=$(run_packaged "$root/usr/bin/tidewren-sim" --version 2>&1)
[[ $out == "tidewren-sim $version" ]] || fail "tidewren-sim --version: '$out'"
out=$(run_packaged "$root/usr/bin/tidewren-sim" --help 2>&1) || fail "tidewren-sim --help failed: $out"
grep -q -- '--model' <<<"$out" || fail "tidewren-sim --help does not describe --model: $out"

# An exchange between the two: tidewren-cli reads the model the emulator holds.
# Started directly, not through run_packaged: `function &` would leave the
# function's subshell in $!, and the emulator running after the test.
LD_LIBRARY_PATH=$lib "$root/usr/bin/tidewren-sim" --model gekko >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
if ! port=$(wait_for_sim_port "$work/sim.out" "$sim_pid"); then
  fail "tidewren-sim from the package did not start: $(cat "$work/sim.err")"
else
  out=$(run_packaged "$root/usr/bin/tidewren-cli" --quiet probe --port "$port" 2>&1)
  [[ $out == Gekko ]] || fail "tidewren-cli probe against tidewren-sim: '$out', expected Gekko"
fi
kill -TERM "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null
sim_pid=
left=$(running_copies "$root/usr/bin/tidewren-sim")
[[ -z $left ]] || fail "tidewren-sim from the package still runs after the test stopped it: pid $left"

if [[ $window == yes ]]; then
  out=$(QT_QPA_PLATFORM=offscreen run_packaged "$root/usr/bin/tidewren" --version 2>&1)
  [[ $out == "tidewren $version" ]] || fail "tidewren --version: '$out'"
  # The window opens and stays open until it is stopped.
  QT_QPA_PLATFORM=offscreen run_packaged timeout 2 "$root/usr/bin/tidewren" >"$work/window.log" 2>&1
  status=$?
  [[ $status -eq 124 ]] ||
    fail "the window ended by itself with status $status instead of running: $(cat "$work/window.log")"
fi

# ---- A C program on the installed library ----------------------------------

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
pc_prefix=$(PKG_CONFIG_SYSROOT_DIR='' pkg-config --variable=prefix tidewren)
pc_libdir=$(PKG_CONFIG_SYSROOT_DIR='' pkg-config --variable=libdir tidewren)
pc_includedir=$(PKG_CONFIG_SYSROOT_DIR='' pkg-config --variable=includedir tidewren)
[[ $pc_prefix == /usr && $pc_libdir == "/usr/$libdir" && $pc_includedir == /usr/include ]] ||
  fail "tidewren.pc: prefix '$pc_prefix', libdir '$pc_libdir', includedir '$pc_includedir'"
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

# ---- Desktop entry and AppStream metainfo ----------------------------------

shopt -s nullglob
desktops=("$root"/usr/share/applications/*.desktop)
metainfos=("$root"/usr/share/metainfo/*.xml)
source_desktops=()
source_metainfos=()
if [[ $window == yes ]]; then  # they come with the window
  source_desktops=("$source_dir"/data/*.desktop)
  source_metainfos=("$source_dir"/data/*.metainfo.xml)
fi
shopt -u nullglob
if [[ ${#source_desktops[@]} -eq 0 && ${#source_metainfos[@]} -eq 0 &&
      ${#desktops[@]} -eq 0 && ${#metainfos[@]} -eq 0 ]]; then
  note "SKIP desktop entry and metainfo checks: the sources have no data/*.desktop or data/*.metainfo.xml yet"
fi
# Whatever the sources hold is in the package.
for f in "${source_desktops[@]}"; do
  [[ -f $root/usr/share/applications/$(basename "$f") ]] ||
    fail "the package lacks /usr/share/applications/$(basename "$f")"
done
for f in "${source_metainfos[@]}"; do
  [[ -f $root/usr/share/metainfo/$(basename "$f") ]] ||
    fail "the package lacks /usr/share/metainfo/$(basename "$f")"
done
for f in "${desktops[@]}"; do
  name=${f#"$root"}
  out=$(desktop-file-validate "$f" 2>&1) || fail "desktop-file-validate $name: $out"
  [[ -z $out ]] || note "desktop-file-validate $name: $out"
  exec_line=$(sed -n 's/^Exec=//p' "$f" | head -n 1)
  exec_program=${exec_line%% *}
  [[ -x $root/usr/bin/${exec_program##*/} ]] || fail "$name: Exec names '$exec_program', not a program of the package"
  icon=$(sed -n 's/^Icon=//p' "$f" | head -n 1)
  if [[ -n $icon ]]; then
    icons=$(find "$root/usr/share/icons" "$root/usr/share/pixmaps" -name "$icon.*" 2>/dev/null)
    [[ -n $icons ]] || fail "$name: the icon '$icon' is not in the package"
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

# ---- Installs under other prefixes -------------------------------------------

for prefix in /usr/local /opt/tidewren; do
  dest=$work/dest${prefix//\//-}
  note "cmake --install --prefix $prefix (DESTDIR $dest)"
  if ! DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    fail "cmake --install --prefix $prefix: $(cat "$work/install.log")"
    continue
  fi
  tree=$dest$prefix
  pc=$tree/$libdir/pkgconfig/tidewren.pc
  if [[ ! -f $pc ]]; then
    fail "--prefix $prefix: no $libdir/pkgconfig/tidewren.pc"
  else
    [[ $(PKG_CONFIG_LIBDIR=${pc%/*} pkg-config --variable=prefix tidewren) == "$prefix" ]] ||
      fail "--prefix $prefix: tidewren.pc's prefix is $(grep '^prefix=' "$pc")"
    cflags=$(PKG_CONFIG_LIBDIR=${pc%/*} PKG_CONFIG_SYSROOT_DIR=$dest pkg-config --cflags-only-I tidewren)
    libs=$(PKG_CONFIG_LIBDIR=${pc%/*} PKG_CONFIG_SYSROOT_DIR=$dest pkg-config --libs-only-L tidewren)
    include=$(sed -n 's/^-I\([^ ]*\) *$/\1/p' <<<"$cflags")
    libpath=$(sed -n 's/^-L\([^ ]*\) *$/\1/p' <<<"$libs")
    [[ -f $include/tidewren/sapi.h ]] || fail "--prefix $prefix: '$cflags' does not lead to tidewren/sapi.h"
    [[ -e $libpath/libtidewren.so ]] || fail "--prefix $prefix: '$libs' does not lead to libtidewren.so"
  fi
  # Every program starts from the prefix on its own, on the library installed with it.
  for p in "${programs[@]}"; do
    exe=$tree/bin/$p
    [[ -x $exe ]] || { fail "--prefix $prefix: no bin/$p"; continue; }
    if readelf -d "$exe" | grep -q 'NEEDED.*libtidewren'; then
      resolved=$(ldd "$exe" | awk '/libtidewren/ {print ($3 == "not" ? "nowhere (not found)" : $3)}')
      [[ $resolved == "$tree"/* ]] ||
        fail "--prefix $prefix: bin/$p loads libtidewren from '$resolved'"
    fi
  done
  out=$("$tree/bin/tidewren-cli" --version 2>&1)
  [[ $out == "tidewren-cli $version" ]] || fail "--prefix $prefix: tidewren-cli --version: '$out'"
  if [[ $window == yes ]]; then
    out=$(QT_QPA_PLATFORM=offscreen "$tree/bin/tidewren" --version 2>&1)
    [[ $out == "tidewren $version" ]] || fail "--prefix $prefix: tidewren --version: '$out'"
  fi
done

if [[ $failures -gt 0 ]]; then
  echo "package test: $failures check(s) failed" >&2
  exit 1
fi
echo "package test: $deb_name and the installs under /usr/local and /opt/tidewren are as they should be"
