#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine with
# apt-get; does nothing when everything is there, so any user can run the
# scripts on a prepared machine. Installing takes root: as another user the
# script goes through sudo, or names what is missing and stops.
# Usage: setup.sh [PACKAGE...]   more packages to install with the 64-bit
# build's; a package of the i386 architecture (NAME:i386) enables it.
set -euo pipefail
packages=(cmake ninja-build g++ pkgconf libgtest-dev libgmock-dev libbenchmark-dev
          liblapack-dev libblas-dev libopenblas-dev libopenblas-serial-dev python3-numpy clang-16 "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
as_root=()
if ((EUID != 0)); then
  if command -v sudo >/dev/null; then
    as_root=(sudo DEBIAN_FRONTEND=noninteractive)
  else
    echo "missing packages (installing them needs root): ${missing[*]}" >&2
    exit 1
  fi
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
