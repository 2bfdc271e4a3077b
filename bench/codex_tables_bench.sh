#!/usr/bin/env bash
# Whole-process `register hwpx` and `register all` into a Codex config.toml holding TABLES server
# tables, each with its env table (20,000 make about 1.8 MB), with every tool installed. Each run
# starts from the same file (the copy is not timed); the figures are medians of RUNS runs in ms.
#   bench/codex_tables_bench.sh [path to vellumar-cli]   (default: build-release, built if missing)
#   RUNS (default 3), TABLES (default 20000), JOBS (build, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
tables=${TABLES:-20000}
cli=${1:-}
if [ -z "$cli" ]; then
  [ -f build-release/build.ninja ] ||
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_TESTS=OFF \
      -DVELLUMAR_BENCH=OFF >/dev/null
  cmake --build build-release --target vellumar-cli --parallel "${JOBS:-4}" >/dev/null
  cli=build-release/cli/vellumar-cli
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
programs=$home/AppData/Local/Programs
mkdir -p "$home/.codex"
# Every tool installed, so that `register all` writes six entries: the private runtimes under
# their names on either platform, the scripts, and the relay.
program() {
  mkdir -p "$(dirname "$1")"
  printf '#!/bin/sh\n' >"$1"
  chmod +x "$1"
}
for runtime in node node.exe; do program "$programs/vellumar-node/$runtime"; done
program "$programs/vellumar-relay/vellumar-cli.exe"
for tool in kakao-pc claude-hands; do
  for runtime in python python.exe; do program "$programs/$tool/python/$runtime"; done
done
for script in hwpx-mcp/hwpx-mcp.mjs docs-mcp/docs-mcp.mjs law-mcp/law-mcp.mjs \
  work-chrome/work-chrome.mjs; do
  mkdir -p "$programs/$(dirname "$script")"
  echo '// tool' >"$programs/$script"
done
echo '{"version":"1.2.0"}' >"$programs/hwpx-mcp/package.json"
config=$home/.codex/config.toml
original=$work/config.toml
awk -v n="$tables" 'BEGIN {
  print "model = \"o4-mini\"\n"
  for (i = 0; i < n; i++) {
    printf "[mcp_servers.t%d]\ncommand = \"npx\"\n\n", i
    printf "[mcp_servers.t%d.env]\nTOKEN = \"abcdefghij%d\"\n\n", i, i
  }
}' >"$original"

# Wall milliseconds of one run, the file reset before it.
measure() {
  cp "$original" "$config"
  rm -f "$config".bak-vellumar-*
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

echo "config.toml: $tables server tables, $(stat -c %s "$original") bytes"
for tool in hwpx all; do
  ms=()
  for _ in $(seq "$runs"); do
    ms+=("$(measure "$cli" register "$tool" --target codex --profile "$home")")
  done
  printf 'register %-5s %8s ms\n' "$tool" "$(printf '%s\n' "${ms[@]}" | median)"
done
