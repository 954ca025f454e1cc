#!/usr/bin/env bash
# Polls per second and latency percentiles of get_config.php for one
# registered desktop paired with a phone (so each poll carries the phone's
# UUID and the shared secret, as real polls do), measured with wrk on
# loopback. Prints the load average before and after: other work on the
# machine shows in the figures. Run by hand:
#   bench/server/poll-benchmark.sh [build-dir] [connections] [seconds]
set -euo pipefail

build=${1:-build}
connections=${2:-32}
seconds=${3:-15}
service="$build/server/corvane-service"
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$service" --db "$work/bench.db" --listen 127.0.0.1:0 --threads "$connections" >"$work/out" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/out" && break; sleep 0.1; done
base=$(sed -n 's/.*listening on //p' "$work/out")/api/v1

user=$(curl -s -d 'name=Bench&email=bench%40example.com&password=benchmark-password' "$base/register.php" |
  sed -n 's/.*"id":\([0-9]*\).*/\1/p')
mac=$(curl -s -H 'Content-Type: application/json' -d "{\"user_id\":$user,\"name\":\"Bench desk\"}" \
  "$base/devices/register_mac.php" | sed -n 's/.*"mac_device_id":\([0-9]*\).*/\1/p')
token=$(curl -s -H 'Content-Type: application/json' \
  -d '{"email":"bench@example.com","password":"benchmark-password"}' "$base/mobile/login" |
  sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')
curl -s -o /dev/null -H 'Content-Type: application/json' -H "Authorization: Bearer $token" \
  -d "{\"ble_peripheral_uuid\":\"BENCH-PHONE\",\"pair_with_mac_device_id\":$mac}" "$base/mobile/register_device"
curl -s "$base/devices/get_config.php?mac_device_id=$mac" | grep -q '"shared_secret"' ||
  { echo "the desktop did not get paired" >&2; exit 1; }

echo "corvane-service at $base, desktop $mac (paired), $connections connections, ${seconds}s"
echo "before: $(uptime)"
wrk -t2 -c"$connections" -d"${seconds}s" --latency "$base/devices/get_config.php?mac_device_id=$mac"
echo "after:  $(uptime)"
