#!/usr/bin/env bash
# Times the windows of the growing lists (bench/list_window_cases.hpp) at
# their two doors on a copy of a large database: the desktop command as the
# page bridge runs it, beside the statements of the same window
# (quorbel_list_window_bench), then the REST route over TLS with keep-alive
# (curl against quorbel_lan_bench_server), median and 95th percentile of 21
# calls after one warm-up (QUORBEL_BENCH_RUNS calls if set). Needs a release
# build (scripts/build); the copy is written to (the bench token). For a file
# of the generator's kitchen or wholesale shape set QUORBEL_BENCH_SHAPE to its name.
#
#   bench/list_window_bench.sh <copy of the database> [case name...]
set -euo pipefail
cd "$(dirname "$0")/.."

copy="$(realpath "${1:?usage: $0 <copy of the database> [case name...]}")"
shift
cases=("$@")
runs="${QUORBEL_BENCH_RUNS:-21}"
port=18790
bin=build/release/bench
[ -x "$bin/quorbel_list_window_bench" ] || { echo "build the release preset first: scripts/build" >&2; exit 1; }

source bench/scratch_work.sh
mkdir -p "$work/data/it.dalvenor.quorbel"
ln -s "$copy" "$work/data/it.dalvenor.quorbel/quorbel.db"

# Every case, or only those named.
chosen() {
  [ "${#cases[@]}" -eq 0 ] && return 0
  local name
  for name in "${cases[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}

echo "== bridge (command, answer as text) beside the window's statements"
if [ "${#cases[@]}" -eq 0 ]; then
  XDG_DATA_HOME="$work/data" "$bin/quorbel_list_window_bench"
else
  for name in "${cases[@]}"; do XDG_DATA_HOME="$work/data" "$bin/quorbel_list_window_bench" "$name"; done
fi

echo "== TLS (GET with a Bearer token, keep-alive)"
XDG_DATA_HOME="$work/data" "$bin/quorbel_lan_bench_server" "$port" > "$work/server.out" &
pids+=("$!")
for _ in $(seq 100); do grep -q '^url ' "$work/server.out" && break; sleep 0.1; done
token="$(sed -n 's/^token //p' "$work/server.out")"
[ -n "$token" ] || { echo "the LAN server did not start:" >&2; cat "$work/server.out" >&2; exit 1; }

"$bin/quorbel_list_window_bench" --routes | while read -r name route; do
  chosen "$name" || continue
  calls=()
  for call in $(seq 0 "$runs"); do
    [ "$call" -gt 0 ] && calls+=(--next)
    calls+=(-k -s -o /dev/null -w '%{http_code} %{time_total} %{size_download}\n'
      -H "Authorization: Bearer $token" "https://127.0.0.1:$port$route")
  done
  curl "${calls[@]}" | tail -n +2 | sort -k2 -n | awk -v name="$name" '
    $1 != 200 { failed = $1 }
    { times[NR] = $2 * 1000; bytes = $3 }
    END {
      if (failed) { printf "%-26s HTTP %s\n", name, failed; exit }
      printf "%-26s tls median %8.2f ms p95 %8.2f ms  (%d bytes)\n", name, times[int((NR + 1) / 2)], times[int(NR * 0.95)], bytes
    }'
done
