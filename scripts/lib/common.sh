# Shared by scripts/setup, scripts/test and scripts/demo (sourced, not run).
#
# Provides:
#   ZEMRA_ROOT               the source tree
#   zemra_choose_windows     decides which Windows build runs under Wine here: exports
#                            ZEMRA_WINDOWS (win32 or win64) and says once which and why
#   zemra_prefix_dir NAME    the Wine prefix for NAME (test or demo) and the chosen build,
#                            outside the tree
#   zemra_wine_env DIR       exports WINEPREFIX, WINEARCH, WINEDEBUG and ZEMRA_WINE (the
#                            Wine loader of the chosen build) for that prefix
#   zemra_start_xvfb         starts an Xvfb on a free display (from :90 up), exports DISPLAY
#   zemra_stop_xvfb          stops the Xvfb that zemra_start_xvfb started
#   zemra_start_wineserver   persistent wineserver plus Wine's own services, started with
#                            their output on /dev/null (they would otherwise hold the pipes
#                            of whichever program happened to start them)
#   zemra_hold_desktop EXE   runs the desktop-hold program in the background
#   zemra_stop_wineserver    ends that program and the wineserver
#   zemra_configure_args P   the CMake options scripts/test configures preset P with
#   zemra_run_ctest WHAT ARGS...  one CTest run, its counts added to ZEMRA_PASSED and
#                            ZEMRA_FAILED, ZEMRA_STATUS set to 1 when it failed or broke
#                            (its log goes to ZEMRA_LOG_DIR)
#   zemra_log MSG            prints "[script] MSG" on stderr

ZEMRA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ZEMRA_SCRIPT=$(basename "$0")
ZEMRA_XVFB_PID=
ZEMRA_WINESERVER_STARTED=

zemra_log() { echo "[$ZEMRA_SCRIPT] $*" >&2; }

zemra_cache_dir() {
  local home=${HOME:-/tmp}
  echo "${XDG_CACHE_HOME:-$home/.cache}/zemra"
}

# Debian's wine32 package puts a 32-bit loader here, and the "wine" command prefers it;
# the 64-bit loader is not on the PATH.
ZEMRA_WINE32_LOADER=${ZEMRA_WINE32_LOADER:-/usr/lib/wine/wine}
ZEMRA_WINE64_LOADER=${ZEMRA_WINE64_LOADER:-/usr/lib/wine/wine64}

# Whether this host executes 32-bit x86 code, found out by running a 32-bit program
# (Wine's own 32-bit loader): some hosts' kernels refuse every i386 program with
# "Exec format error", whatever the kernel's name or the CPU say.
zemra_runs_32bit() {
  "$ZEMRA_WINE32_LOADER" --version </dev/null >/dev/null 2>&1
}

# The 32-bit build is the product and runs wherever 32-bit code runs; elsewhere the
# 64-bit build stands in for it under wine64. ZEMRA_WINDOWS=win32|win64 forces it.
zemra_choose_windows() {
  local why
  case ${ZEMRA_WINDOWS:-} in
    win32 | win64) why="forced by ZEMRA_WINDOWS=$ZEMRA_WINDOWS" ;;
    "")
      if zemra_runs_32bit; then
        ZEMRA_WINDOWS=win32
        why="this host runs 32-bit code"
      else
        ZEMRA_WINDOWS=win64
        why="this host cannot run 32-bit code (the 32-bit probe failed)"
      fi
      ;;
    *)
      zemra_log "ZEMRA_WINDOWS must be win32 or win64, not '$ZEMRA_WINDOWS'"
      return 2
      ;;
  esac
  export ZEMRA_WINDOWS
  # Said once per run: scripts that call each other pass the choice on.
  if [[ ${ZEMRA_WINDOWS_SAID:-} != "$ZEMRA_WINDOWS" ]]; then
    zemra_log "Windows build under Wine: $ZEMRA_WINDOWS ($why)"
    export ZEMRA_WINDOWS_SAID=$ZEMRA_WINDOWS
  fi
}

# One prefix per use and per build: a prefix is either 32-bit or 64-bit for good.
zemra_prefix_dir() {
  local suffix=
  [[ ${ZEMRA_WINDOWS:-win32} == win64 ]] && suffix=64
  echo "$(zemra_cache_dir)/wine-$1$suffix"
}

zemra_wine_env() {
  export WINEPREFIX=$1
  if [[ ${ZEMRA_WINDOWS:-win32} == win64 ]]; then
    export WINEARCH=win64 ZEMRA_WINE=$ZEMRA_WINE64_LOADER
  else
    export WINEARCH=win32 ZEMRA_WINE=$ZEMRA_WINE32_LOADER
  fi
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko download prompts when a prefix is created.
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
}

# A display number is free when neither its lock file nor its socket exists. Xvfb creates
# the lock itself, so two scripts racing for one number cannot both win: the loser fails
# to start and the search goes on.
zemra_start_xvfb() {
  local n=${ZEMRA_XVFB_FROM:-90} last=$((${ZEMRA_XVFB_FROM:-90} + 200)) i log
  log=$(mktemp "${TMPDIR:-/tmp}/zemra-xvfb.XXXXXX")
  for ((; n < last; n++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 </dev/null &
    ZEMRA_XVFB_PID=$!
    for ((i = 0; i < 100; i++)); do
      if ! kill -0 "$ZEMRA_XVFB_PID" 2>/dev/null; then break; fi
      if [[ -S /tmp/.X11-unix/X$n ]] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$n"
        rm -f "$log"
        # The pointer rests in the bottom-right corner, where new windows do not open,
        # so that a window coming up under it gets no mouse-move messages.
        xdotool mousemove 1279 1023 >/dev/null 2>&1 || true
        zemra_log "Xvfb on display $DISPLAY (pid $ZEMRA_XVFB_PID)"
        return 0
      fi
      sleep 0.05
    done
    kill "$ZEMRA_XVFB_PID" 2>/dev/null || true
    wait "$ZEMRA_XVFB_PID" 2>/dev/null || true
    ZEMRA_XVFB_PID=
  done
  zemra_log "could not start Xvfb on any display from :${ZEMRA_XVFB_FROM:-90}"
  cat "$log" >&2
  rm -f "$log"
  return 1
}

zemra_stop_xvfb() {
  if [[ -n $ZEMRA_XVFB_PID ]]; then
    kill "$ZEMRA_XVFB_PID" 2>/dev/null || true
    wait "$ZEMRA_XVFB_PID" 2>/dev/null || true
    ZEMRA_XVFB_PID=
  fi
}

zemra_start_wineserver() {
  # A server left running in this prefix may belong to another display: replace it.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  ZEMRA_WINESERVER_STARTED=1
  # The first program of a server session starts services, plugplay and the desktop
  # window process; let a throw-away command start them with harmless output.
  "$ZEMRA_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Keeps Wine's desktop open for the whole run (see tests/testbed/desktop_hold.cpp).
zemra_hold_desktop() {
  local exe=$1
  [[ -f $exe ]] || return 0
  "$ZEMRA_WINE" "$exe" 10800 </dev/null >/dev/null 2>&1 &
  ZEMRA_DESKTOP_HOLD_PID=$!
}

zemra_stop_wineserver() {
  if [[ -n ${ZEMRA_DESKTOP_HOLD_PID:-} ]]; then
    kill "$ZEMRA_DESKTOP_HOLD_PID" 2>/dev/null || true
    wait "$ZEMRA_DESKTOP_HOLD_PID" 2>/dev/null || true
    ZEMRA_DESKTOP_HOLD_PID=
  fi
  if [[ -n $ZEMRA_WINESERVER_STARTED ]]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ZEMRA_WINESERVER_STARTED=
  fi
}

# A Windows build registers its tests that run programs under Wine only when it is the
# build that runs here (ZEMRA_WINDOWS). The other one, the 32-bit build on a host that
# cannot execute 32-bit code, keeps only the tests that read its files: CTest would
# otherwise run each of its test programs under Wine merely to list their tests.
zemra_configure_args() {
  case $1 in
    win32 | win64)
      if [[ $1 == "${ZEMRA_WINDOWS:-win32}" ]]; then
        echo "-DZEMRA_WINE_TESTS=ON"
      else
        echo "-DZEMRA_WINE_TESTS=OFF"
      fi
      ;;
  esac
}

ZEMRA_PASSED=${ZEMRA_PASSED:-0}
ZEMRA_FAILED=${ZEMRA_FAILED:-0}
ZEMRA_STATUS=${ZEMRA_STATUS:-0}

# One CTest run; adds its counts to the totals. A run that ends without its closing line
# (and did not just find no test) broke, which fails the whole run.
zemra_run_ctest() {
  local what=$1 log summary rc n_failed n_total
  shift
  log="${ZEMRA_LOG_DIR:-${TMPDIR:-/tmp}}/ctest-${what// /-}.log"
  zemra_log "running the $what tests"
  set +e
  ctest "$@" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  ((rc == 0)) || ZEMRA_STATUS=1
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" |
    tail -1 || true)
  if [[ -n $summary ]]; then
    n_failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    n_total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")
    ZEMRA_PASSED=$((ZEMRA_PASSED + n_total - n_failed))
    ZEMRA_FAILED=$((ZEMRA_FAILED + n_failed))
  elif grep -q 'No tests were found' "$log"; then
    zemra_log "the $what run found no test"
  else
    zemra_log "the $what run ended without its summary"
    ZEMRA_STATUS=1
  fi
}
