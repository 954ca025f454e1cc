#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine the way a user
# would (dpkg -i, then apt-get -f install for what it depends on), starts
# `corvane --version` from PATH, checks that the menu entry and the icon
# landed, and removes the package again. It changes the machine, so it is
# not part of `make test`; run it as root (or with sudo) from the
# repository's root: bash tools/check-deb.sh
# Recommends are left out, so the start shows that Depends alone suffice;
# the packages apt-get pulls in as dependencies stay installed.
set -euo pipefail

package=corvane
build_dir=build

if [[ $(id -u) -ne 0 ]]; then
  sudo=sudo
else
  sudo=
fi

step() { printf '\ncheck-deb: %s\n' "$*"; }
fail() { printf 'check-deb: FAILED: %s\n' "$*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  fail "$package is already installed; remove it first (dpkg -r $package) so that this check starts clean"
fi

step "building the package"
make package
deb=$(ls -t "$build_dir"/package/${package}_*.deb 2>/dev/null | head -n 1 || true)
[[ -n "$deb" ]] || fail "no ${package}_*.deb under $build_dir/package"
echo "check-deb: $deb"
dpkg-deb --field "$deb" Package Version Section Depends Recommends

installed=0
cleanup() {
  if ((installed)); then
    step "removing $package"
    $sudo dpkg -r "$package" || true
  fi
}
trap cleanup EXIT

step "dpkg -i (may stop at missing dependencies)"
installed=1
$sudo dpkg -i "$deb" || true

step "apt-get -f install"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -f install -y -qq --no-install-recommends
dpkg-query -W -f='${Status}\n' "$package" | grep -q "install ok installed" ||
  fail "$package is not configured after apt-get -f install"

step "starting corvane from PATH"
program=$(env -i PATH=/usr/local/bin:/usr/bin:/bin sh -c 'command -v corvane') || fail "corvane is not on PATH"
[[ "$program" == /usr/bin/corvane ]] || fail "corvane found at $program, not /usr/bin/corvane"
version=$(env -i PATH=/usr/bin:/bin HOME=/tmp corvane --version) || fail "corvane --version failed"
echo "check-deb: $version"
expected=$(dpkg-deb --field "$deb" Version)
[[ "$version" == *"$expected"* ]] || fail "corvane reports '$version', the package is $expected"

# The application itself, as a desktop session starts it: on an Xvfb of
# its own (no tray there, so its lock window opens), nobody logged in, a
# service address where nothing listens and no bus to reach; then ended the
# way the session ends it.
if command -v Xvfb >/dev/null; then
  step "running corvane on a display"
  scratch=$(mktemp -d)
  Xvfb -displayfd 3 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
  [[ -s "$scratch/display" ]] || fail "Xvfb did not start"
  env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_RUNTIME_DIR="$scratch" LANG=C.UTF-8 \
    DISPLAY=":$(cat "$scratch/display")" CORVANE_SERVICE_URL=http://127.0.0.1:9 \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path="$scratch/none" DBUS_SESSION_BUS_ADDRESS=unix:path="$scratch/none" \
    corvane >"$scratch/out" 2>&1 &
  app=$!
  for _ in $(seq 150); do grep -q "QtLockTrayItem:" "$scratch/out" && break; sleep 0.1; done
  grep -q "QtLockTrayItem:" "$scratch/out" || { cat "$scratch/out"; kill "$app" "$xvfb"; fail "corvane showed no lock item"; }
  kill -TERM "$app"
  status=0
  wait "$app" || status=$?
  kill "$xvfb"
  ((status == 0)) || { cat "$scratch/out"; fail "corvane ended with status $status on SIGTERM"; }
  echo "check-deb: corvane opened its windows and ended cleanly"
  rm -rf "$scratch"
fi

for f in /usr/share/applications/com.brindlewave.corvane.desktop \
         /usr/share/icons/hicolor/scalable/apps/corvane.svg \
         /usr/share/icons/hicolor/48x48/apps/corvane.png; do
  [[ -f "$f" ]] || fail "$f is missing"
done
desktop-file-validate /usr/share/applications/com.brindlewave.corvane.desktop

step "dpkg -r"
installed=0
$sudo dpkg -r "$package"
[[ ! -e /usr/bin/corvane ]] || fail "/usr/bin/corvane is still there after dpkg -r"

step "passed"
