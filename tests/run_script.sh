#!/usr/bin/env bash
# Runs one script headless in a fresh data directory; extra lines in the script's header
# ("#! --option value") become command-line options. A script of the same name under
# relaunch/ then runs as the game's next launch, in the same data directory.
set -euo pipefail
bin=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run() {
  local extra
  mapfile -t extra < <(sed -n 's/^#! //p' "$1" | tr ' ' '\n')
  "$bin" --headless --data-dir "$data" --script "$1" "${extra[@]}"
}
run "$script"
relaunch="$(dirname "$script")/relaunch/$(basename "$script")"
if [[ -f $relaunch ]]; then
  echo "--- next launch: $relaunch"
  run "$relaunch"
fi
