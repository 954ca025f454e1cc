#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and
# quick when everything is already present: dpkg is asked first, apt only for
# what is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake make ninja-build pkg-config git ccache clang-format
  # tests and benchmarks; clang and its libFuzzer runtime for `make fuzz`
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # core libraries
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev
  # Linux backends
  libsdbus-c++-dev dbus dbus-daemon python3 python3-dbusmock
  # dbus-monitor, for the idle benchmark's count of tray icons
  dbus-bin
  # secret store: libsecret, and gnome-keyring for its tests on a private bus
  libsecret-1-dev gnome-keyring
  # typing: XTest on X11, xkbcommon's layouts for uinput; Xvfb for its tests
  libx11-dev libxtst-dev libxkbcommon-dev xkb-data xvfb x11-xkb-utils x11-utils
  # reference service
  libcpp-httplib-dev libsqlite3-dev libsodium-dev wrk openssl libboost1.81-dev
  # user interface; a font for the widget tests' screenshots on the offscreen platform
  qt6-base-dev fonts-dejavu-core
  # installation: icons rendered from the SVG, the desktop entry's and the
  # AppStream record's validators, dpkg-shlibdeps for the package
  librsvg2-bin desktop-file-utils appstream dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  sudo=sudo
else
  sudo=
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
