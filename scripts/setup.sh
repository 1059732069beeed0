#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need.
# Quiet and fast when everything is already there. Not root: uses sudo, or
# without sudo prints what to install and fails.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config mold
  clang libclang-rt-14-dev
  qt6-base-dev libxcb1-dev libsdl2-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk xvfb xdotool python3
  libosmesa6-dev
)
# Peers measured by the benchmarks; never linked into the product.
if [[ "${1:-}" == "--bench" ]]; then
  PACKAGES+=(libpixman-1-dev libopencv-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root, then run this again:" >&2
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

# Runs an apt-get command; while another install holds the package
# manager's lock, waits for it (up to five minutes) instead of failing.
LOCK_WAIT=300
apt_get() {
  local log deadline=$((SECONDS + LOCK_WAIT))
  log=$(mktemp)
  while true; do
    if "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" "$@" 2>&1 | tee "$log"; then
      rm -f "$log"
      return 0
    fi
    if grep -qE 'Could not get lock|Unable to lock|is held by process' "$log" &&
       ((SECONDS < deadline)); then
      echo "Another install holds the package manager's lock; waiting..."
      sleep 5
      continue
    fi
    rm -f "$log"
    return 1
  done
}

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
