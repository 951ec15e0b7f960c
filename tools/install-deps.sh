#!/usr/bin/env bash
# Installs the Debian packages Pomelia needs to build, run and test, when any is missing.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev clang-format python3
  # Qt 5.15
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev libqt5svg5-dev qtmultimedia5-dev libqt5multimedia5-plugins
  # libraries
  libpcre2-dev libboost-dev libboost-filesystem-dev libboost-system-dev libeigen3-dev libglm-dev
  libfreetype-dev libfreeimage-dev libglew-dev libcrypto++-dev
  libquazip5-dev libcurl4-openssl-dev nlohmann-json3-dev libsndfile1-dev libsamplerate0-dev libkdtree++-dev qtkeychain-qt5-dev
  zlib1g-dev libdeflate-dev libisal-dev libssl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth openssl imagemagick libx11-dev mesa-utils x11-utils
  zip unzip xdotool
  # a private desktop keyring for the hosting client's password tests
  gnome-keyring dbus dbus-bin dbus-daemon libglib2.0-dev
  libassimp-dev assimp-utils assimp-testmodels
  # audio fixtures and reference decodes
  sox libsox-fmt-mp3 ffmpeg
  # peers and checkers the tests run: Blender (FBX import), glslang (shader validation),
  # numpy (independent reference computations), apitrace (GL call traces)
  blender glslang-tools python3-numpy apitrace
  # fonts shipped into the resource folder
  fonts-dejavu-core
  # profilers for the benchmarks' hot paths
  linux-perf valgrind
)

# One dpkg-query for the whole list: names it does not know are absent from its answer (its
# complaint about them goes to /dev/null), names whose state is not "installed" are missing too.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed["$name"]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
