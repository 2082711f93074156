#!/usr/bin/env bash
# Runs bench_docweave_merge with docxtemplater beside it. docxtemplater and pizzip are installed
# here, with npm, into BUILD/bench-cache/docxtemplater the first time (never by ./test).
# Usage: bench/docweave_merge_bench.sh [BUILD] [LETTERS] [PDF_LETTERS]   (BUILD: build-release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-release}" && pwd)
shift || true
cache="$build/bench-cache/docxtemplater"
if [[ ! -d "$cache/node_modules/docxtemplater" || ! -d "$cache/node_modules/pizzip" ]]; then
  mkdir -p "$cache"
  npm install --prefix "$cache" --no-audit --no-fund docxtemplater pizzip >&2
fi
export DOCXTEMPLATER_NODE_PATH="$cache/node_modules"
export DOCXTEMPLATER_SCRIPT="$here/docxtemplater_merge.js"
exec "$build/bin/bench_docweave_merge" "$@"
