#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the examples' plot scripts need; only missing ones, so it is cheap to rerun.
set -euo pipefail
pkgs=(build-essential cmake make pkg-config libhdf5-dev zlib1g-dev libaec-dev libgctp-dev hdf5-tools
      libgtest-dev libbenchmark-dev libomp-dev libhypre-dev libopenmpi-dev gmsh
      python3-numpy python3-h5py python3-matplotlib strace)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
