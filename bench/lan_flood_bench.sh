#!/usr/bin/env bash
# Floods of the LAN server from many addresses beside a tablet that proved its
# token (bench/lan_flood_bench.mjs), in a private network namespace of its own:
# its loopback lends the flood 127.0.1.1 onwards and the tablet 127.0.0.1,
# and the port cannot meet another server's. Needs root (or unshare's user
# namespaces) and a build of the benchmark server, release for the memory.
#
#   bench/lan_flood_bench.sh [build dir, default build/release] [seconds per flood, default 20]
#                            [addresses, default 40] [connections per address, default 128]
#
# The floods (QUORBEL_FLOODS chooses among them): "none", those of
# quorbel_lan_flooder (replayed hellos with an X25519 or a P-384 share, half
# hellos, silent TCP, slow heads, slow 2 MiB bodies, KeyUpdate storms, one
# greedy token) and those of lan_flood_bench.mjs (kept-alive tokenless
# connections, a trickled token check). Each line gives the token client's
# small GET on its kept-alive connection, a new tablet's first answer, and
# the server's CPU, memory and open descriptors during the flood; the next
# line the same for the 10 s after it.
#
# With QUORBEL_FLOOD_DATASET naming a database made by quorbel_bench_dataset,
# the server works on a copy of it and two last floods follow: 20 clients that
# ask for the whole list of deliveries and read none of it, then 20 that ask
# for the long lists in turn (deliveries, sales, lot storage, productions,
# internal lots) and read none of them.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${QUORBEL_FLOOD_NAMESPACE:-}" ]; then
  exec unshare --net env QUORBEL_FLOOD_NAMESPACE=1 "$0" "$@"
fi
ip link set lo up

build="${1:-build/release}"
duration="${2:-20}"
addresses="${3:-40}"
per_address="${4:-128}"
port=8787
server="$build/bench/quorbel_lan_bench_server"
[ -x "$server" ] || { echo "build the benchmark server first: $server" >&2; exit 1; }
# Room for every flood connection on both ends.
ulimit -n "$(ulimit -Hn)"

flooder="$build/bench/quorbel_lan_flooder"
flooder_kinds=" hello hello-p384 half-hello silent slow-head slow-body key-updates greedy-token "
floods="none${flooder_kinds}kept-alive trickle${QUORBEL_FLOOD_DATASET:+ unread unread-lists}"
source bench/scratch_work.sh
for flood in ${QUORBEL_FLOODS:-$floods}; do
  rm -rf "$work/data"
  if [ -n "${QUORBEL_FLOOD_DATASET:-}" ]; then
    mkdir -p "$work/data/it.dalvenor.quorbel"
    cp "$QUORBEL_FLOOD_DATASET" "$work/data/it.dalvenor.quorbel/quorbel.db"
  fi
  XDG_DATA_HOME="$work/data" "$server" "$port" > "$work/server.out" &
  server_pid="$!"
  pids+=("$server_pid")
  for _ in $(seq 200); do grep -q '^url ' "$work/server.out" && break; sleep 0.1; done
  token="$(sed -n 's/^token //p' "$work/server.out")"
  [ -n "$token" ] || { echo "the LAN server did not start:" >&2; cat "$work/server.out" >&2; exit 1; }
  # The tablet proves its token once, as it does when it logs in.
  curl -sk -o /dev/null -H "Authorization: Bearer $token" "https://127.0.0.1:$port/api/i18n/locale"
  flood_addresses="$addresses"
  flood_per_address="$per_address"
  [[ "$flood" = unread* ]] && flood_addresses=20 && flood_per_address=1
  if [[ "$flooder_kinds" = *" $flood "* ]]; then
    "$flooder" "$port" "$flood" "$flood_addresses" "$flood_per_address" "$(( duration + 3 ))" "$token" > /dev/null &
  else
    QUORBEL_FLOOD_TOKEN="$token" node bench/lan_flood_bench.mjs flood "$port" "$flood" "$flood_addresses" \
      "$flood_per_address" "$(( duration + 3 ))" &
  fi
  flood_pid="$!"
  pids+=("$flood_pid")
  # The flood takes a moment to fill the table before the tablet is measured.
  sleep 3
  printf '%-12s ' "$flood"
  node bench/lan_flood_bench.mjs tablet "$port" "$duration" "$token" "$server_pid"
  wait "$flood_pid" || true
  node bench/lan_flood_bench.mjs after "$port" 10 "$server_pid"
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
done
