#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need, from Debian's
# packages; does nothing when all of it is already there. Run as root.
# With --fuzz it adds what the libFuzzer targets need (fuzz/run.sh).
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  libxml2-dev libxml2-utils zlib1g-dev libisal-dev libsqlite3-dev sqlite3
  libpq-dev postgresql postgresql-client
  libgtest-dev googletest
  time clang-format git
)
if [[ ${1:-} == --fuzz ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
