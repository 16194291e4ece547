#!/usr/bin/env bash
# The list of failures that ends a failed run: one CTest run over a small project with a
# test that passes, one that fails and one that dies of a signal lists the two, each
# with the log and the line where its result and output stand, and counts all three.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zemra-failures.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$here/checks.sh"

cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(failures NONE)
enable_testing()
add_test(NAME Suite.Passes COMMAND true)
add_test(NAME Table/Suite.Fails/3 COMMAND sh -c "echo expected 1, got 2; exit 1")
add_test(NAME Suite.Crashes COMMAND sh -c "echo all passed; kill -SEGV $$")
CMAKE
cmake -S "$work" -B "$work/build" >/dev/null 2>&1

out=$(cd "$work/build" && bash -c '
  source "$1/../../scripts/lib/common.sh"
  ZEMRA_LOG_DIR=$2
  zemra_run_ctest "some" --output-on-failure >/dev/null 2>&1
  zemra_list_failures
  echo "counts $ZEMRA_PASSED $ZEMRA_FAILED $ZEMRA_STATUS"' _ "$here" "$work")
log=$work/ctest-some.log
fails_at=$(grep -n 'Test #2: ' "$log" | cut -d: -f1)
crash_at=$(grep -n 'Test #3: ' "$log" | cut -d: -f1)
check "the failure's output follows its line" "expected 1, got 2" "$(sed -n "$((fails_at + 1))p" "$log")"
check "the list" "failed (2), each with where its output is:
  some: Table/Suite.Fails/3 (Failed): $log:$fails_at
  some: Suite.Crashes (SEGFAULT): $log:$crash_at
counts 1 2 1" "$out"

echo "failure list: $passes passed, $failures failed"
((failures == 0))
