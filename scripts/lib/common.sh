# Shared by scripts/setup, scripts/test and scripts/demo (sourced, not run).
#
# Provides:
#   ZEMRA_ROOT               the source tree
#   zemra_prefix_dir NAME    the Wine prefix for NAME (test or demo), outside the tree
#   zemra_wine_env DIR       exports WINEPREFIX, WINEARCH, WINEDEBUG for that prefix
#   zemra_start_xvfb         starts an Xvfb on a free display (from :90 up), exports DISPLAY
#   zemra_stop_xvfb          stops the Xvfb that zemra_start_xvfb started
#   zemra_start_wineserver   persistent wineserver plus Wine's own services, started with
#                            their output on /dev/null (they would otherwise hold the pipes
#                            of whichever program happened to start them)
#   zemra_hold_desktop EXE   runs the desktop-hold program in the background
#   zemra_stop_wineserver    ends that program and the wineserver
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

zemra_prefix_dir() { echo "$(zemra_cache_dir)/wine-$1"; }

zemra_wine_env() {
  export WINEPREFIX=$1
  export WINEARCH=win32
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
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Keeps Wine's desktop open for the whole run (see tests/testbed/desktop_hold.cpp).
zemra_hold_desktop() {
  local exe=$1
  [[ -f $exe ]] || return 0
  wine "$exe" 10800 </dev/null >/dev/null 2>&1 &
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
