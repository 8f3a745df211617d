#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libsdl2-dev libgl-dev libopengl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev
  libogg-dev libvorbis-dev libmpg123-dev libpcre3-dev libjson-c-dev libzip-dev
  libcurl4-openssl-dev libbox2d-dev
  # Links the test programs quickly; the default linker serves where it is missing.
  mold
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core node-hash-test-vectors
  # The game's font file is made from Roboto Condensed Bold.
  fonts-roboto-unhinted
  # The script-object runtime's Unicode table is generated from its files.
  unicode-data
  # Tests: the WAV reader reads alsa-utils' Front_Center.wav.
  alsa-utils
  # Tests: the MP3 music fixtures are encoded in the test with libmp3lame.
  libmp3lame-dev
  # CI's floors check (run once these are installed) and its test.
  python3
  # The fuzz targets: clang with libFuzzer and the sanitizers' run-time.
  clang libclang-rt-14-dev
)

# One query for all of them, matched in the shell: a process per package costs seconds on a busy machine.
declare -A installed=()
while read -r name state; do
  [[ "$state" == *" ok installed" ]] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
  [ -n "${installed[$package]:-}" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
