#!/usr/bin/env bash
# Polls per second and latency percentiles of get_config.php for one
# registered desktop paired with a phone (so each poll carries the phone's
# UUID and the shared secret, as real polls do), measured with wrk on
# loopback, for corvane-service and for the earlier cpp-httplib front end
# (httplib-service, same router and storage) side by side, at each number of
# connections given. Prints the load average before each run: other work on
# the machine shows in the figures. On a busy machine polls/s mostly tells how
# much CPU the scheduler gave each program (a thread per connection gets more
# of it), so each run also prints the service's own CPU time per poll. Run by
# hand:
#   bench/server/poll-benchmark.sh [build-dir] [seconds] [connections ...]
set -euo pipefail

build=${1:-build}
seconds=${2:-15}
connection_counts=("${@:3}")
((${#connection_counts[@]})) || connection_counts=(32 256)
work=$(mktemp -d)
pid=
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# start_service NAME ARGS... : starts it on a fresh database, sets $pid and $base.
start_service() {
  local binary=$1
  shift
  rm -f "$work"/bench.db* "$work/out"
  "$binary" --db "$work/bench.db" --listen 127.0.0.1:0 "$@" >"$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do grep -qs 'listening on' "$work/out" && break; sleep 0.1; done
  base=$(sed -n 's/.*listening on //p' "$work/out")/api/v1
}

stop_service() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

# Registers an account and a desktop, pairs a phone with it; sets $mac.
pair_desktop() {
  local user token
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
}

# User and system CPU time of the service so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# measure LABEL CONNECTIONS BINARY ARGS...
measure() {
  local label=$1 connections=$2
  shift 2
  start_service "$@"
  pair_desktop
  echo "== $label, $connections connections, ${seconds}s; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  local before after
  before=$(cpu_ticks)
  wrk -t2 -c"$connections" -d"${seconds}s" --latency "$base/devices/get_config.php?mac_device_id=$mac" \
    >"$work/wrk"
  after=$(cpu_ticks)
  grep -E 'Requests/sec|^ +(50|90|99)%|errors|Socket' "$work/wrk"
  awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" '/Requests\/sec/ {
      printf "  service CPU: %.2f s, %.1f us per poll\n", ticks / hz, ticks / hz * 1e6 / ($2 * s) }' "$work/wrk"
  stop_service
}

ulimit -n "$(ulimit -Hn)"
for connections in "${connection_counts[@]}"; do
  # wrk's connections all come from 127.0.0.1: the per-address ceiling is
  # raised so that it measures the front end, not the ceiling.
  measure "corvane-service (event loop)" "$connections" "$build/server/corvane-service" \
    --max-connections-per-address "$((connections + 16))"
  # cpp-httplib holds a thread per open connection.
  measure "httplib-service (thread per connection)" "$connections" "$build/bench/server/httplib-service" \
    --threads "$connections"
done
