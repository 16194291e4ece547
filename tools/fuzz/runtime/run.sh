#!/bin/bash
# Builds the libFuzzer target with clang and runs it.
#   tools/fuzz/runtime/run.sh [seconds]     (default 600)
# The working corpus lives in build/fuzz/runtime-corpus, seeded from corpus/; new
# findings (crash-*, leak-*, timeout-*) land in build/fuzz/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
build=$root/build/fuzz
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DZEMRA_SANITIZE=ON -DZEMRA_FUZZ=ON > "$build.configure.log"
cmake --build "$build" -j4 --target runtime_block_fuzzer
mkdir -p "$build/runtime-corpus"
cp -n "$here"/corpus/* "$build/runtime-corpus/" 2>/dev/null || true
cd "$build"
exec ./tools/fuzz/runtime/runtime_block_fuzzer "$build/runtime-corpus" \
  -dict="$here/block.dict" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
  -max_len=2048 -print_final_stats=1
