# Sourced by the benchmark scripts: a scratch folder in `work`, and the
# processes they start listed in `pids`; on exit every one is stopped and the
# folder removed, however the script ends.
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
