#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# As root it installs what is missing; otherwise it prints the command to run.
set -eu
pkgs=(cmake ninja-build g++ make pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
      fonts-ipafont-gothic fonts-ipafont-mincho libavformat-dev libavcodec-dev
      libswscale-dev libswresample-dev libfluidsynth-dev timgm6mb-soundfont
      libcurl4-openssl-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
      libpixman-1-dev liblua5.4-dev clang libclang-rt-14-dev)
# The net tests' stub server makes its https certificate with OpenSSL.
pkgs+=(libssl-dev)
# The layer handles a lost X connection itself (Xlib's headers); the test of
# it runs the program under a private X server.
pkgs+=(libx11-dev xvfb)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
