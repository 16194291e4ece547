#!/usr/bin/env bash
# Which Windows build the scripts run under Wine: win64 exactly when the 32-bit probe
# fails, unless ZEMRA_WINDOWS forces the choice. Runs without Wine: the probe's 32-bit
# loader is replaced by stand-ins, one a real program and one a binary that this host
# cannot execute (an ELF image for a machine that does not exist).
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zemra-choice.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '#!/bin/sh\necho wine-8.0\n' >"$work/runs"
chmod +x "$work/runs"
# An ELF header whose e_machine is 0xFFFF: execve refuses it with "Exec format error".
printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\377\377\001\000\000\000' \
  >"$work/foreign"
printf '\000%.0s' {1..40} >>"$work/foreign"
chmod +x "$work/foreign"

source "$here/checks.sh"

# One choice in a fresh shell: prints "<ZEMRA_WINDOWS> <exit code>", and the message on
# the second line.
choose() {
  local loader=$1 forced=$2
  env -u ZEMRA_WINDOWS -u ZEMRA_WINDOWS_SAID -u ZEMRA_HOST_RUNS_32BIT ZEMRA_BINFMT_DIR="$work/binfmt" ${forced:+ZEMRA_WINDOWS=$forced} ZEMRA_WINE32_LOADER="$loader" \
    HOME="$work" XDG_CACHE_HOME="$work/cache" bash -c '
      source "$1/../../scripts/lib/common.sh"
      unset ZEMRA_WINDOWS_SAID
      zemra_choose_windows 2>"$2/said"; rc=$?
      echo "${ZEMRA_WINDOWS:-none} $rc"
      cat "$2/said"' _ "$here" "$work"
}

# loader, forced value, expected build and exit code, words the message must hold
while IFS='|' read -r loader forced expected words; do
  out=$(choose "$work/$loader" "$forced")
  check "$loader/${forced:-auto}" "$expected" "$(head -1 <<<"$out")"
  said=$(tail -n +2 <<<"$out")
  if [[ $said != *"$words"* ]]; then
    echo "FAIL $loader/${forced:-auto}: message [$said] lacks [$words]"
    failures=$((failures + 1))
  fi
done <<'CASES'
runs||win32 0|win32 (this host runs 32-bit code)
foreign||win64 0|win64 (this host cannot run 32-bit code
missing||win64 0|the 32-bit probe failed
foreign|win32|win32 0|forced by ZEMRA_WINDOWS=win32
runs|win64|win64 0|forced by ZEMRA_WINDOWS=win64
runs|win16|win16 2|must be win32 or win64
CASES

# The choice decides the prefix and the loader, and is said once across scripts that
# call each other.
out=$(env -u ZEMRA_WINDOWS -u ZEMRA_WINDOWS_SAID -u ZEMRA_HOST_RUNS_32BIT ZEMRA_BINFMT_DIR="$work/binfmt" ZEMRA_WINE32_LOADER="$work/foreign" XDG_CACHE_HOME="$work/cache" bash -c '
  source "$1/../../scripts/lib/common.sh"
  unset ZEMRA_WINDOWS_SAID
  zemra_choose_windows 2>/dev/null
  zemra_wine_env "$(zemra_prefix_dir test)"
  echo "$WINEPREFIX $WINEARCH $ZEMRA_WINE"
  bash -c "source \"$1/../../scripts/lib/common.sh\"; zemra_choose_windows" 2>&1' _ "$here")
check "win64 prefix and loader" \
  "$work/cache/zemra/wine-test64 win64 /usr/lib/wine/wine64" "$(head -1 <<<"$out")"
check "said once" "" "$(tail -n +2 <<<"$out")"
out=$(env -u ZEMRA_WINDOWS -u ZEMRA_WINDOWS_SAID -u ZEMRA_HOST_RUNS_32BIT ZEMRA_BINFMT_DIR="$work/binfmt" ZEMRA_WINE32_LOADER="$work/runs" XDG_CACHE_HOME="$work/cache" bash -c '
  source "$1/../../scripts/lib/common.sh"
  zemra_choose_windows 2>/dev/null
  zemra_wine_env "$(zemra_prefix_dir demo)"
  echo "$WINEPREFIX $WINEARCH $ZEMRA_WINE"' _ "$here")
check "win32 prefix and loader" "$work/cache/zemra/wine-demo win32 $work/runs" "$out"

# A tool with a prefix of its own chooses after the set-up, which installs the 32-bit
# loader here (a stand-in set-up that copies it in place and says which prefix it
# prepared): the build is win32, and its prefix is prepared after the test prefix.
mkdir -p "$work/root/scripts"
printf '#!/bin/sh
cp "%s/runs" "%s/installed"
echo "setup ${ZEMRA_WINEPREFIX:-test}"
' \
  "$work" "$work" >"$work/root/scripts/setup"
chmod +x "$work/root/scripts/setup"
for given in "" "$work/mine"; do
  rm -f "$work/installed"
  out=$(env -u ZEMRA_WINDOWS -u ZEMRA_WINDOWS_SAID -u ZEMRA_HOST_RUNS_32BIT -u ZEMRA_WINEPREFIX ZEMRA_BINFMT_DIR="$work/binfmt" ZEMRA_WINE32_LOADER="$work/installed" XDG_CACHE_HOME="$work/cache" ${given:+ZEMRA_WINEPREFIX=$given} bash -c '
    source "$1/../../scripts/lib/common.sh"
    ZEMRA_ROOT=$2/root
    zemra_setup_prefix fuzz 2>/dev/null
    echo "$ZEMRA_WINDOWS $ZEMRA_PREFIX"' _ "$here" "$work" | tr '\n' ' ')
  if [[ -z $given ]]; then
    check "set-up, then choice, then own prefix" \
      "setup test setup $work/cache/zemra/wine-fuzz win32 $work/cache/zemra/wine-fuzz " "$out"
  else
    check "set-up of the given prefix, then choice" "setup $given win32 $given " "$out"
  fi
done

echo "windows choice: $passes passed, $failures failed"
((failures == 0))
