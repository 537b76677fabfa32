#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing: every tool the tests use as an oracle among them (see
# cmake/Oracles.cmake).  Does nothing when everything is present.
set -euo pipefail

pkgs=(g++ cmake ninja-build make googletest libgtest-dev libgmock-dev
      zlib1g-dev libzip-dev default-jdk-headless ecj binutils unzip zip time
      nasm libcapstone-dev libunicorn-dev
      gcc-mingw-w64-i686 binutils-mingw-w64-i686
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
      wine wine64 xvfb xdotool imagemagick
      libcommons-lang3-java libasm-java
      qemu-user gcc-multilib python3 python3-networkx)

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# A JDK of any version serves; accept one that is already on the PATH.
if command -v javac >/dev/null 2>&1 && command -v jar >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [ "$p" = default-jdk-headless ] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
