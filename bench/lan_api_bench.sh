#!/usr/bin/env bash
# Load benchmark of the LAN API beside nginx, on loopback only.
#
# Runs wrk with TLS keep-alive and 64 connections against an authenticated
# GET of /api/i18n/locale, then against nginx serving a small static file over
# TLS with the same certificate, and prints requests/s, p99 latency and the
# ratio of the two rates. Needs a release build (scripts/build) and the
# packages wrk and nginx-light (scripts/install-deps).
#
#   bench/lan_api_bench.sh [seconds per run, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."

duration="${1:-10}"
connections=64
threads="$(( $(nproc) < 4 ? $(nproc) : 4 ))"
quorbel_port=18787
nginx_port=18788
server=build/release/bench/quorbel_lan_bench_server
[ -x "$server" ] || { echo "build the release preset first: scripts/build" >&2; exit 1; }

source bench/scratch_work.sh
chmod 755 "$work"

XDG_DATA_HOME="$work/data" "$server" "$quorbel_port" > "$work/server.out" &
pids+=("$!")
for _ in $(seq 100); do grep -q '^url ' "$work/server.out" && break; sleep 0.1; done
token="$(sed -n 's/^token //p' "$work/server.out")"
[ -n "$token" ] || { echo "the LAN server did not start:" >&2; cat "$work/server.out" >&2; exit 1; }
certificate_dir="$work/data/it.dalvenor.quorbel/lan_server"

mkdir -p "$work/nginx/html" "$work/nginx/logs"
printf '"it"' > "$work/nginx/html/locale.json"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  keepalive_requests 100000000;
  server {
    listen 127.0.0.1:$nginx_port ssl;
    ssl_certificate $certificate_dir/cert.pem;
    ssl_certificate_key $certificate_dir/key.pem;
    ssl_protocols TLSv1.2 TLSv1.3;
    root $work/nginx/html;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2> "$work/nginx/logs/start.log" &
pids+=("$!")
sleep 0.5

# Prints "requests/s p99-in-ms" of one wrk run.
measure() {
  local output
  output="$(wrk --latency -t "$threads" -c "$connections" -d "${duration}s" "$@")"
  local rate p99
  rate="$(awk '/^Requests\/sec:/ { print $2 }' <<< "$output")"
  p99="$(awk '$1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) } else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } print v }' <<< "$output")"
  echo "$rate $p99"
}

read -r quorbel_rate quorbel_p99 < <(measure -H "Authorization: Bearer $token" "https://127.0.0.1:$quorbel_port/api/i18n/locale")
read -r nginx_rate nginx_p99 < <(measure "https://127.0.0.1:$nginx_port/locale.json")

printf '%-8s %12s %10s\n' server 'requests/s' 'p99 (ms)'
printf '%-8s %12.0f %10.2f\n' quorbel "$quorbel_rate" "$quorbel_p99" nginx "$nginx_rate" "$nginx_p99"
awk -v q="$quorbel_rate" -v n="$nginx_rate" 'BEGIN { printf "ratio quorbel/nginx: %.2f (goal: at least 0.50)\n", q / n }'
