#!/bin/bash
# Builds the libFuzzer target with clang and runs it.
#   tools/fuzz/client/run.sh [seconds]     (default 600)
# The working corpus lives in build/fuzz/client-corpus, seeded from corpus/; new
# findings (crash-*, leak-*, timeout-*) land in build/fuzz/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
build=$root/build/fuzz
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DZEMRA_SANITIZE=ON -DZEMRA_FUZZ=ON > "$build.configure.log"
cmake --build "$build" -j4 --target client_command_fuzzer
mkdir -p "$build/client-corpus"
cp -n "$here"/corpus/* "$build/client-corpus/" 2>/dev/null || true
cd "$build"
exec ./tools/fuzz/client/client_command_fuzzer "$build/client-corpus" \
  -dict="$here/command.dict" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
  -max_len=16384 -print_final_stats=1
