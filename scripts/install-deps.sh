#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libsdl2-dev libgl-dev libopengl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev
  libogg-dev libvorbis-dev libpcre3-dev libjson-c-dev libzip-dev
  libcurl4-openssl-dev libbox2d-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core node-hash-test-vectors
  # Tests: the WAV reader reads alsa-utils' Front_Center.wav.
  alsa-utils
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
