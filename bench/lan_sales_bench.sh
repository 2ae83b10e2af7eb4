#!/usr/bin/env bash
# The LAN API under writes, on loopback only: 16 and then 64 clients record
# sales over TLS for a while, each with a new connection kept alive, while 4
# other clients ask a small authenticated GET (/api/i18n/locale) the whole
# time. Prints, per run, the sales per second, the p99 and the longest time of
# a sale and of the small GET, and the requests that failed. Needs a release
# build and the packages wrk and sqlite3.
#
# It works on a copy of a database made by quorbel_bench_dataset (the copy is
# removed at the end): the sales take 0.001 of the own-production lots with
# the most stock, round robin.
#
#   bench/lan_sales_bench.sh <dataset.db> [seconds per run, default 20]
#
# QUORBEL_BENCH_SERVER names another build of the bench server, to compare
# two versions of the program on the same machine.
set -euo pipefail
cd "$(dirname "$0")/.."

dataset="${1:?usage: bench/lan_sales_bench.sh <dataset.db> [seconds]}"
duration="${2:-20}"
port=18789
server="${QUORBEL_BENCH_SERVER:-build/release/bench/quorbel_lan_bench_server}"
[ -x "$server" ] || { echo "build the release preset first: scripts/build" >&2; exit 1; }

source bench/scratch_work.sh

data_dir="$work/data/it.dalvenor.quorbel"
mkdir -p "$data_dir"
database="$data_dir/quorbel.db"
cp "$dataset" "$database"

# The lots a sale may take, as "id:unit" pairs, and one customer.
lots="$(sqlite3 -readonly "$database" "
  SELECT group_concat(id || ':' || unit_of_measure_id) FROM (
    SELECT l.id, l.unit_of_measure_id FROM lots l
    JOIN (SELECT lot_id, sum(CASE WHEN movement_type IN ('incoming', 'production_output', 'return', 'adjustment')
                                  THEN quantity ELSE -quantity END) AS balance
          FROM inventory_movements GROUP BY lot_id) b ON b.lot_id = l.id
    WHERE l.lot_type = 'internal' AND l.number LIKE 'L%'
      AND l.expiration_date >= date('now', 'localtime', '+1 day')
      AND l.status_id = (SELECT id FROM lot_status WHERE code = 'active')
    ORDER BY b.balance DESC LIMIT 16)")"
customer="$(sqlite3 -readonly "$database" "SELECT id FROM companies WHERE company_type = 'customer' ORDER BY id LIMIT 1")"
[ -n "$lots" ] && [ -n "$customer" ] || { echo "the dataset has no saleable lot or no customer" >&2; exit 1; }

XDG_DATA_HOME="$work/data" "$server" "$port" > "$work/server.out" 2> "$work/server.err" &
pids+=("$!")
for _ in $(seq 600); do grep -q '^url ' "$work/server.out" && break; sleep 0.1; done
token="$(sed -n 's/^token //p' "$work/server.out")"
[ -n "$token" ] || { echo "the LAN server did not start:" >&2; cat "$work/server.out" "$work/server.err" >&2; exit 1; }

cat > "$work/sale.lua" <<'LUA'
local lots = {}
for id, unit in string.gmatch(os.getenv("BENCH_LOTS"), "(%d+):(%d+)") do
  lots[#lots + 1] = { id, unit }
end
local counter = math.random(#lots)
local headers = { ["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN"), ["Content-Type"] = "application/json" }
request = function()
  counter = counter + 1
  local lot = lots[counter % #lots + 1]
  local body = string.format('{"customer_id":%s,"document_number":"BENCH-%d","sale_date":"%s","notes":null,'
    .. '"pos_receipt_number":null,"service_point":null,"sale_channel_id":null,'
    .. '"items":[{"lot_id":%s,"quantity":0.001,"unit_of_measure_id":%s}]}',
    os.getenv("BENCH_CUSTOMER"), counter, os.date("%Y-%m-%d"), lot[1], lot[2])
  return wrk.format("POST", "/api/sales", headers, body)
end
LUA

# Prints "requests/s p99-ms max-ms failed" of one wrk output.
summary() {
  awk '
    function ms(v) { if (v ~ /us$/) { sub(/us$/, "", v); return v / 1000 } if (v ~ /ms$/) { sub(/ms$/, "", v); return v + 0 }
                     if (v ~ /m$/) { sub(/m$/, "", v); return v * 60000 } sub(/s$/, "", v); return v * 1000 }
    /^Requests\/sec:/ { rate = $2 }
    $1 == "Latency" && NF >= 4 { max = ms($4) }
    $1 == "99%" { p99 = ms($2) }
    /Non-2xx or 3xx responses:/ { failed += $NF }
    /Socket errors:/ { for (i = 3; i <= NF; i += 2) failed += $(i + 1) + 0 }
    END { printf "%.0f %.2f %.2f %d\n", rate, p99, max, failed }' <<< "$1"
}

printf '%-8s %10s %12s %12s %8s %12s %12s %8s\n' clients 'sales/s' 'sale p99' 'sale max' failed 'GET p99' 'GET max' failed
for clients in 16 64; do
  threads=$(( clients < 8 ? clients : 8 ))
  BENCH_LOTS="$lots" BENCH_TOKEN="$token" BENCH_CUSTOMER="$customer" \
    wrk --latency -t "$threads" -c "$clients" -d "${duration}s" -s "$work/sale.lua" "https://127.0.0.1:$port" \
    > "$work/sales.txt" 2>&1 &
  writers=$!
  wrk --latency -t 2 -c 4 -d "${duration}s" -H "Authorization: Bearer $token" "https://127.0.0.1:$port/api/i18n/locale" \
    > "$work/get.txt" 2>&1
  wait "$writers"
  read -r sale_rate sale_p99 sale_max sale_failed < <(summary "$(cat "$work/sales.txt")")
  read -r get_rate get_p99 get_max get_failed < <(summary "$(cat "$work/get.txt")")
  printf '%-8s %10s %10s ms %10s ms %8s %10s ms %10s ms %8s\n' "$clients" "$sale_rate" "$sale_p99" "$sale_max" "$sale_failed" \
    "$get_p99" "$get_max" "$get_failed"
done
