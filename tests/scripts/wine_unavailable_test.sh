#!/usr/bin/env bash
# The Windows test steps of scripts/test as each kind of host sees them, on a small
# Windows tree built with the 32-bit toolchain and registered through cmake/testing.cmake:
# - a host that cannot run 32-bit code: `wine` fails as such a host's does (exit 126,
#   "Exec format error"); the 32-bit build, configured as scripts/test configures it
#   there, runs its file check to a summary and exits 0, and non-zero when the check
#   fails;
# - a host that runs 32-bit code: the same build registers its Wine tests, and they run
#   (`wine` is a stand-in that answers as a test program would).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zemra-nowine.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/no32" "$work/runs32"
cat >"$work/no32/wine" <<'SH'
#!/bin/sh
echo "/usr/lib/wine/wine: $1: Exec format error" >&2
exit 126
SH
# Runs nothing: answers the list request the way the small test program does.
cat >"$work/runs32/wine" <<'SH'
#!/bin/sh
for a in "$@"; do
  [ "$a" = --gtest_list_tests ] && printf 'SmallSuite.\n  Passes\n'
done
exit 0
SH
chmod +x "$work/no32/wine" "$work/runs32/wine"

source "$here/checks.sh"

# configure BUILD_DIR ZEMRA_WINDOWS [cmake options]: the 32-bit build as scripts/test
# configures it where the given build runs the Windows tests.
configure() {
  local dir=$1 windows=$2
  shift 2
  ZEMRA_WINDOWS=$windows bash -c '
    source "$1/scripts/lib/common.sh"
    shift
    cmake -S "$ZEMRA_ROOT/tests/scripts/small_windows_tree" -B "$1" \
      -DCMAKE_TOOLCHAIN_FILE="$ZEMRA_ROOT/cmake/mingw-i686.cmake" -DZEMRA_ROOT="$ZEMRA_ROOT" \
      $(zemra_configure_args win32) "${@:2}" >"$1.configure.log" 2>&1 &&
      cmake --build "$1" >"$1.build.log" 2>&1' _ "$root" "$dir" "$@" || {
    echo "FAIL: the small tree did not configure and build for $windows"
    cat "$dir.configure.log" "$dir.build.log" 2>/dev/null | tail -30
    exit 1
  }
}

# run PATH_DIR BUILD_DIR: scripts/test's CTest step for that build, with the given `wine`
# first on the PATH; prints "<status> <passed> <failed>".
run() {
  PATH="$1:$PATH" ZEMRA_LOG_DIR="$work" bash -c '
    source "$1/scripts/lib/common.sh"
    zemra_run_ctest "win32 program" --test-dir "$2" >"$3/run.out" 2>&1
    echo "$ZEMRA_STATUS $ZEMRA_PASSED $ZEMRA_FAILED"' _ "$root" "$2" "$work"
}

configure "$work/build" win64
check "no 32-bit: the file check runs to its summary" "0 1 0" "$(run "$work/no32" "$work/build")"
grep -q 'ended without its summary' "$work/run.out" && cat "$work/run.out"
check "no 32-bit: no Wine test registered" "small_file_check" \
  "$(ctest --test-dir "$work/build" -N 2>/dev/null | sed -nE 's/^ *Test +#[0-9]+: //p' | tr '\n' ' ' | sed 's/ $//')"

configure "$work/build" win64 -DZEMRA_FILE_CHECK_FAILS=ON
check "no 32-bit: a failing check fails the run" "1 0 1" "$(run "$work/no32" "$work/build")"

configure "$work/build" win32 -DZEMRA_FILE_CHECK_FAILS=OFF
check "32-bit host: the Wine tests run with the check" "0 3 0" "$(run "$work/runs32" "$work/build")"

echo "$passes passed, $failures failed"
((failures == 0))
