#!/usr/bin/env bash
# Installs the Debian packages that are missing, and nothing when all are present.
# Usage: scripts/deps.sh play|test|checks   (checks: what scripts/tidy.sh and scripts/fuzz.sh need)
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  libbullet-dev libsdl2-dev libopenal-dev libsqlite3-dev nlohmann-json3-dev libcli11-dev
  libstb-dev libpng-dev libjpeg-dev libcurl4-openssl-dev libgl-dev libegl-dev libgl1-mesa-dri fonts-dejavu-core
)
test_packages=(libgtest-dev libgmock-dev xvfb xauth clang-format)
check_packages=(clang clang-tidy libclang-rt-14-dev)

wanted=("${build_packages[@]}")
case "${1:-play}" in
  test) wanted+=("${test_packages[@]}") ;;
  checks) wanted+=("${test_packages[@]}" "${check_packages[@]}") ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "error: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
