#!/usr/bin/env bash
# The session fuzzer (session_fuzz.py): command blocks built from the program's own
# function signatures, from a server of its own on 127.0.0.1, against the client under
# Wine, on an Xvfb display of its own.
#   tools/fuzz/session/run.sh SECONDS [SEED]         a run; prints its seed and, at its
#                                                    end, its figures; then minimises
#                                                    one finding of each kind
#   tools/fuzz/session/run.sh replay STREAM.json     plays a saved stream again
#   tools/fuzz/session/run.sh minimise STREAM.json   drops blocks while it still fails
# Runs the Windows build this host executes (win32, or win64 where 32-bit code cannot
# run; ZEMRA_WINDOWS forces it), builds what it needs first, and uses the prefix
# $ZEMRA_WINEPREFIX (else the "fuzz" prefix under ~/.cache/zemra) and the first free
# display from $ZEMRA_XVFB_FROM. Findings and streams go to $ZEMRA_FUZZ_OUT (else
# build/fuzz/session-<seed>). Exit code 0: no finding, 1: a finding.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../scripts/lib/common.sh"
usage() {
  echo "usage: $0 SECONDS [SEED] | replay STREAM.json | minimise STREAM.json" >&2
  exit 2
}
[[ $# -ge 1 ]] || usage
zemra_setup_prefix fuzz
prefix=$ZEMRA_PREFIX
cmake --preset "$ZEMRA_WINDOWS" >/dev/null
cmake --build --preset "$ZEMRA_WINDOWS" -j "${ZEMRA_JOBS:-3}" --target zclient_bench zclient_functions \
  >/dev/null
case $1 in
  replay | minimise)
    [[ $# -eq 2 ]] || usage
    args=("$1" "$(realpath "$2")")
    out=${ZEMRA_FUZZ_OUT:-$ZEMRA_ROOT/build/fuzz/session-$1}
    ;;
  *)
    [[ $1 =~ ^[0-9]+$ && ( $# -eq 1 || $2 =~ ^[0-9]+$ ) ]] || usage
    seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
    seed=$((seed % 2147483648))
    args=(run "$1" --seed "$seed")
    out=${ZEMRA_FUZZ_OUT:-$ZEMRA_ROOT/build/fuzz/session-$seed}
    ;;
esac
trap 'zemra_stop_wineserver; zemra_stop_xvfb' EXIT
zemra_wine_env "$prefix"
zemra_start_xvfb
zemra_start_wineserver
# A crash ends the program with its exception code instead of waiting in the
# debugger's crash dialog.
"$ZEMRA_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1 || true
"${ZEMRA_PYTHON:-python3}" "$here/session_fuzz.py" "${args[@]}" --out "$out"
