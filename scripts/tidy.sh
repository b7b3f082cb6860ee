#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the sources of src/, tools/, bench/ and
# fuzz/ (or only the files named), using the compile commands of the tidy preset; fails on any
# finding. Not part of ./test: it takes a few minutes.
# Usage: scripts/tidy.sh [FILE...]      TT_TIDY_JOBS=N sets the parallel runs (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh checks

runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
[[ -n "$runner" ]] || { echo "error: run-clang-tidy is not installed (Debian: clang-tidy)" >&2; exit 2; }
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)

cmake --preset tidy >/dev/null
root=$(pwd)
if [[ $# -gt 0 ]]; then
  patterns=()
  for f in "$@"; do patterns+=("^$(realpath "$f")\$"); done
else
  # The stb implementation file is third-party code.
  patterns=("^$root/(src|tools|bench|fuzz)/(?!engine/image/stb_impl\\.cpp)")
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$runner" -clang-tidy-binary "$tidy" -p build/tidy -j "${TT_TIDY_JOBS:-5}" -quiet "${patterns[@]}" >"$log" 2>&1 ||
  status=$?
# Only the findings: not the command lines, nor clang's count of the warnings the filters hid.
grep -v -E '^(/[^ ]*clang-tidy[^ ]* |[0-9]+ warnings? generated\.$)' "$log" || true
[[ $status -eq 0 ]] && echo "clang-tidy: no findings"
exit "$status"
