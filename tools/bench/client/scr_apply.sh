#!/usr/bin/env bash
# Instruction counts of applying a full-screen SCR command against the bare zlib
# inflate of its two planes, measured side by side with callgrind in one host build
# without sanitizers (build/bench). Goal: apply / inflate <= 1.15.
#   tools/bench/client/scr_apply.sh [count]
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
count="${1:-200}"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMRA_SANITIZE=OFF >/dev/null
cmake --build "$build" --target scr_apply_bench -j3 >/dev/null
bench="$build/tools/bench/client/scr_apply_bench"
"$bench" apply "$count"
"$bench" inflate "$count"

collected() {  # mode -> instructions collected inside bench<Mode> over all calls
  local mode="$1" function="$2" out
  out="$(mktemp)"
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$function" \
    "$bench" "$mode" "$count" 2>&1 >/dev/null | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
  rm -f "$out"
}
apply=$(collected apply benchApply)
inflate=$(collected inflate benchInflate)
awk -v a="$apply" -v i="$inflate" -v n="$count" 'BEGIN {
  printf "apply:   %d instructions per SCR command\n", a / n
  printf "inflate: %d instructions per pair of planes\n", i / n
  printf "apply / inflate = %.3f (goal <= 1.15)\n", a / i
}'
