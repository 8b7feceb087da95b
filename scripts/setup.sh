#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (as
# root, with apt-get); does nothing when everything is there.
# Usage: setup.sh [PACKAGE...]   more packages to install with the 64-bit
# build's; a package of the i386 architecture (NAME:i386) enables it.
set -euo pipefail
packages=(cmake ninja-build g++ pkgconf libgtest-dev libgmock-dev libbenchmark-dev
          liblapack-dev libopenblas-dev clang-16 "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
