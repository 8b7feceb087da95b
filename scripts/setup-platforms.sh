#!/usr/bin/env bash
# Prepares the 32-bit targets on a Debian 12 x86-64 machine (as root):
#   linux-32    -m32 build: multilib compilers, i386 LAPACK, GoogleTest
#   windows-32  mingw-w64 cross build run under Wine: cross compilers, Wine,
#               and GoogleTest and LAPACK built for the target
# Usage: setup-platforms.sh [linux-32|windows-32]...   (default: both)
#
# Installs the missing Debian packages, then builds the libraries Debian
# does not ship for a target from Debian's own sources into
# build/deps/<target>, which the presets point at. A library is rebuilt
# only when its recipe changes, so a second run is quick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"
jobs=$(nproc)
targets=("$@")
((${#targets[@]})) || targets=(linux-32 windows-32)

packages=()
for target in "${targets[@]}"; do
  case $target in
    linux-32) packages+=(g++-multilib googletest liblapack-dev:i386 libblas-dev:i386 libopenblas-serial-dev:i386) ;;
    windows-32) packages+=(g++-mingw-w64-i686-posix gfortran-mingw-w64-i686-posix
                           binutils-mingw-w64-i686 googletest dpkg-dev wine wine32:i386) ;;
    *) echo "unknown target: $target" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/setup.sh" "${packages[@]}"

# Runs "build_NAME TARGET PREFIX" unless PREFIX/.NAME.stamp holds the same
# recipe text (see recipe_of).
cached_build() {
  local name=$1 target=$2 recipe=$3
  local prefix="$deps/$target" stamp="$deps/$target/.$name.stamp"
  if [[ -f $stamp && $(cat "$stamp") == "$recipe" ]]; then
    return
  fi
  echo "== building $name for $target"
  local started=$SECONDS
  "build_$name" "$target" "$prefix"
  mkdir -p "$prefix"
  printf '%s' "$recipe" >"$stamp"
  echo "   $name for $target took $((SECONDS - started)) s"
}

toolchain_of() {
  case $1 in
    linux-32) echo "$root/cmake/toolchains/linux-i686.cmake" ;;
    windows-32) echo "$root/cmake/toolchains/windows-i686-mingw.cmake" ;;
  esac
}

# What shapes a build: the versions of the packages it is built with, the
# target's toolchain file and the build function itself.
recipe_of() {
  local name=$1 target=$2
  shift 2
  dpkg-query -W -f='${Package} ${Version}\n' "$@"
  sha256sum "$(toolchain_of "$target")" | cut -d' ' -f1
  declare -f "build_$name"
}

# GoogleTest from Debian's source package (/usr/src/googletest).
build_googletest() {
  local target=$1 prefix=$2 work="$deps/work/googletest-$1"
  rm -rf "$work"
  cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$target")" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
  cmake --build "$work" -j "$jobs" >/dev/null
  cmake --install "$work" >/dev/null
  rm -rf "$work"
}

# LAPACK and its reference BLAS, from Debian's lapack source package
# (patches applied), fetched through apt with a private list of the deb-src
# twins of the machine's own Debian sources: the system's apt setup is left
# as it is. Built as DLLs so that FindLAPACK finds them as on Linux.
lapack_source() {
  local apt="$deps/apt" src="$deps/src/lapack"
  if [[ -f $src/CMakeLists.txt ]]; then
    echo "$src"
    return
  fi
  rm -rf "$apt" "$deps/src"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
  # One-line sources: the "deb" lines of Debian's archive, as "deb-src".
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n 's|^deb \(.*/debian[-a-z]*/\?[[:space:]].*\)$|deb-src \1|p' >"$apt/sources.list.d/src.list"
  # deb822 sources: the stanzas of Debian's archive, with Types: deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /\nURIs:[^\n]*\/debian(-[a-z]+)?\/?([ \n]|$)/ || /^URIs:[^\n]*\/debian(-[a-z]+)?\/?([ \n]|$)/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$apt/sources.list.d/src.sources"
  done
  local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d"
              -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
              -o APT::Sandbox::User=root -qq)
  apt-get "${opts[@]}" update >&2
  (cd "$deps/src" && apt-get "${opts[@]}" source --download-only lapack >&2 &&
     dpkg-source --no-check -x lapack_*.dsc lapack >/dev/null)
  rm -rf "$apt"
  echo "$src"
}

build_lapack() {
  local target=$1 prefix=$2 work="$deps/work/lapack-$1" src
  src=$(lapack_source)
  rm -rf "$work"
  cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$target")" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF \
        -DTEST_FORTRAN_COMPILER=OFF -DCBLAS=OFF -DLAPACKE=OFF >/dev/null
  cmake --build "$work" -j "$jobs" >/dev/null
  cmake --install "$work" >/dev/null
  rm -rf "$work"
}

for target in "${targets[@]}"; do
  cached_build googletest "$target" "$(recipe_of googletest "$target" googletest)"
  if [[ $target == windows-32 ]]; then
    cached_build lapack "$target" "$(recipe_of lapack "$target" gfortran-mingw-w64-i686-posix)"
  fi
done
