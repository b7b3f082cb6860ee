#!/usr/bin/env bash
# Runs one script headless in a fresh data directory; extra lines in the script's header
# ("#! --option value") become command-line options.
set -euo pipefail
bin=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mapfile -t extra < <(sed -n 's/^#! //p' "$script" | tr ' ' '\n')
exec "$bin" --headless --data-dir "$data" --script "$script" "${extra[@]}"
