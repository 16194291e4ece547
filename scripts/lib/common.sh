# Shared by scripts/setup, scripts/test and scripts/demo (sourced, not run).
#
# Provides:
#   ZEMRA_ROOT               the source tree
#   zemra_choose_windows     decides which Windows build runs under Wine here: exports
#                            ZEMRA_WINDOWS (win32 or win64) and says once which and why,
#                            and ZEMRA_HOST_RUNS_32BIT (1 or 0: what the probe found).
#                            Call it after scripts/setup: the probe runs Wine's loader
#   zemra_emulates_32bit     true where the 32-bit test programs run under user-mode
#                            emulation: the host cannot execute 32-bit code
#   zemra_emulation_start    registers qemu-i386 for i386 programs with binfmt_misc
#                            (mounting it first when needed); fails, saying why, when
#                            the host does not let it
#   zemra_emulation_stop     removes that registration again (a no-op when none)
#   zemra_emulated_prefix_dir  the 32-bit Wine prefix of the emulated test programs
#   zemra_prefix_dir NAME    the Wine prefix for NAME (test or demo) and the chosen build,
#                            outside the tree
#   zemra_setup_prefix NAME  scripts/setup (it installs Wine), then the choice of build,
#                            then a prefix of that build prepared like the test prefix:
#                            $ZEMRA_WINEPREFIX, else NAME's; its path in ZEMRA_PREFIX
#   zemra_wine_env DIR       exports WINEPREFIX, WINEARCH, WINEDEBUG and ZEMRA_WINE (the
#                            Wine loader of the chosen build) for that prefix
#   zemra_start_xvfb         starts an Xvfb on a free display (from :90 up), exports DISPLAY
#   zemra_stop_xvfb          stops the Xvfb that zemra_start_xvfb started
#   zemra_start_wineserver   persistent wineserver plus Wine's own services, started with
#                            their output on /dev/null (they would otherwise hold the pipes
#                            of whichever program happened to start them)
#   zemra_start_wineserver_only  the persistent wineserver alone
#   zemra_hold_desktop EXE   runs the desktop-hold program in the background
#   zemra_stop_wineserver    ends that program and the wineserver
#   zemra_configure_args P   the CMake options scripts/test configures preset P with
#   zemra_run_ctest WHAT ARGS...  one CTest run, its counts added to ZEMRA_PASSED and
#                            ZEMRA_FAILED, ZEMRA_STATUS set to 1 when it failed or broke
#                            (its log goes to ZEMRA_LOG_DIR); each failed test is noted
#                            with the place of its output (zemra_note_failure)
#   zemra_note_failure TEXT  notes one failure, and where its output is, for the list
#   zemra_list_failures      prints the failures noted, one a line, after a heading
#   zemra_run_emulated_programs BUILD JOBS  the 32-bit build's test programs, emulated,
#                            their counts added as zemra_run_ctest adds them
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
# "Exec format error", whatever the kernel's name or the CPU say. Our emulation
# handler, registered only where the host cannot run 32-bit code, would make the probe
# succeed: while it is registered the answer is no (and one that no live run holds any
# more, left by a run that was killed, is removed).
zemra_runs_32bit() {
  if [[ -e $ZEMRA_BINFMT_DIR/$ZEMRA_EMULATION_NAME ]]; then
    zemra_emulation_release "" || true
    [[ -e $ZEMRA_BINFMT_DIR/$ZEMRA_EMULATION_NAME ]] && return 1
  fi
  "$ZEMRA_WINE32_LOADER" --version </dev/null >/dev/null 2>&1
}

zemra_as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    zemra_log "need root to run: $*"
    return 1
  fi
}

# User-mode emulation of the 32-bit programs, for hosts that cannot execute them: the
# kernel hands every i386 ELF program (Wine's 32-bit loader, and every Windows program
# it starts) to qemu-i386. Registered only for the part of a run that needs it, and
# never on a host that runs 32-bit code itself, where it would slow every 32-bit
# program down, other people's too.
ZEMRA_BINFMT_DIR=${ZEMRA_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}
ZEMRA_QEMU_I386=${ZEMRA_QEMU_I386:-/usr/bin/qemu-i386}
ZEMRA_EMULATION_NAME=zemra-qemu-i386
ZEMRA_EMULATION_ON=
# The i386 ELF executable header, and the bits of it that must match.
ZEMRA_I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
ZEMRA_I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

zemra_emulates_32bit() {
  [[ ${ZEMRA_HOST_RUNS_32BIT:-1} == 0 ]]
}

# Runs that use the handler at the same time share it: the file below lists the
# process ids of the runs that hold it (under a lock), and the last one to let go
# removes it. zemra_emulation_release PID drops PID (none: only runs no longer alive)
# and removes the handler when no live holder remains.
zemra_emulation_holders() { echo "$(zemra_cache_dir)/emulation.holders"; }

zemra_emulation_release() {
  local drop=$1 holders
  holders=$(zemra_emulation_holders)
  mkdir -p "$(dirname "$holders")"
  (
    flock 9
    local pid kept=()
    if [[ -f $holders ]]; then
      while read -r pid; do
        if [[ -n $pid && $pid != "$drop" ]] && kill -0 "$pid" 2>/dev/null; then kept+=("$pid"); fi
      done <"$holders"
    fi
    printf '%s\n' "${kept[@]}" | sed '/^$/d' >"$holders"
    if ((${#kept[@]} == 0)) && [[ -e $ZEMRA_BINFMT_DIR/$ZEMRA_EMULATION_NAME ]]; then
      zemra_as_root sh -c "echo -1 >'$ZEMRA_BINFMT_DIR/$ZEMRA_EMULATION_NAME'" 2>/dev/null ||
        zemra_log "could not remove $ZEMRA_BINFMT_DIR/$ZEMRA_EMULATION_NAME: remove it by hand"
    fi
  ) 9>>"$holders.lock"
}

zemra_emulation_start() {
  local line holders
  if [[ ! -x $ZEMRA_QEMU_I386 ]]; then
    zemra_log "no $ZEMRA_QEMU_I386 (Debian's qemu-user): the 32-bit programs cannot be emulated"
    return 1
  fi
  if [[ ! -e $ZEMRA_BINFMT_DIR/register ]] &&
    ! zemra_as_root mount -t binfmt_misc binfmt_misc "$ZEMRA_BINFMT_DIR" >/dev/null 2>&1; then
    zemra_log "this host does not let binfmt_misc be mounted at $ZEMRA_BINFMT_DIR:" \
      "the 32-bit programs cannot be emulated"
    return 1
  fi
  # F: the kernel opens the emulator now, so it is found from every mount namespace.
  line=":$ZEMRA_EMULATION_NAME:M::$ZEMRA_I386_MAGIC:$ZEMRA_I386_MASK:$ZEMRA_QEMU_I386:F"
  holders=$(zemra_emulation_holders)
  mkdir -p "$(dirname "$holders")"
  if ! (
    flock 9
    if [[ ! -e $ZEMRA_BINFMT_DIR/$ZEMRA_EMULATION_NAME ]] &&
      ! zemra_as_root sh -c 'printf "%s" "$1" >"$2/register"' _ "$line" "$ZEMRA_BINFMT_DIR" 2>/dev/null; then
      exit 1
    fi
    echo "$$" >>"$holders"
  ) 9>>"$holders.lock"; then
    zemra_log "this host does not let a handler be registered in $ZEMRA_BINFMT_DIR:" \
      "the 32-bit programs cannot be emulated"
    return 1
  fi
  ZEMRA_EMULATION_ON=1
  # qemu-i386 keeps the guest's whole address space reserved and looks through it page
  # by page for every mapping that may not go where it is asked to; Wine's start asks
  # for hundreds of thousands of them while it reserves the Windows half of the address
  # space. With the 4 GB that a 64-bit kernel gives a 32-bit process, each Wine process
  # start costs most of a minute of CPU; with 2.25 GB, about ten seconds. The Windows
  # program sees its usual 2 GB either way; the rest holds Wine's own Unix side (with
  # only 2 GB in all, Wine does not start).
  export QEMU_RESERVED_VA=0x90000000
  zemra_log "32-bit programs run emulated ($ZEMRA_QEMU_I386 registered for i386 programs)"
}

zemra_emulation_stop() {
  [[ -n $ZEMRA_EMULATION_ON ]] || return 0
  zemra_emulation_release "$$"
  ZEMRA_EMULATION_ON=
  unset QEMU_RESERVED_VA
}

zemra_emulated_prefix_dir() {
  echo "${ZEMRA_EMULATED_WINEPREFIX:-$(zemra_cache_dir)/wine-test}"
}

# The 32-bit build is the product and runs wherever 32-bit code runs; elsewhere the
# 64-bit build stands in for it under wine64. ZEMRA_WINDOWS=win32|win64 forces it.
zemra_choose_windows() {
  local why
  if [[ -z ${ZEMRA_HOST_RUNS_32BIT:-} ]]; then
    if zemra_runs_32bit; then ZEMRA_HOST_RUNS_32BIT=1; else ZEMRA_HOST_RUNS_32BIT=0; fi
    export ZEMRA_HOST_RUNS_32BIT
  fi
  case ${ZEMRA_WINDOWS:-} in
    win32 | win64) why="forced by ZEMRA_WINDOWS=$ZEMRA_WINDOWS" ;;
    "")
      if [[ $ZEMRA_HOST_RUNS_32BIT == 1 ]]; then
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

# For a tool with a prefix of its own (the soak, the session fuzzer): the choice runs
# Wine's 32-bit loader, which scripts/setup installs, and the prefix's name follows
# the choice. Without a prefix given, the first set-up prepares the test prefix.
zemra_setup_prefix() {
  local given=${ZEMRA_WINEPREFIX:-}
  "$ZEMRA_ROOT/scripts/setup" test
  zemra_choose_windows
  ZEMRA_PREFIX=${given:-$(zemra_prefix_dir "$1")}
  if [[ -z $given ]]; then
    ZEMRA_WINEPREFIX=$ZEMRA_PREFIX "$ZEMRA_ROOT/scripts/setup" test
  fi
  export ZEMRA_PREFIX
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
  zemra_start_wineserver_only
  # The first program of a server session starts services, plugplay and the desktop
  # window process; let a throw-away command start them with harmless output.
  "$ZEMRA_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# The persistent wineserver alone: where every process start is costly (emulation), the
# first test programs start Wine's services themselves.
zemra_start_wineserver_only() {
  # A server left running in this prefix may belong to another display: replace it.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  ZEMRA_WINESERVER_STARTED=1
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
ZEMRA_FAILURES=()

zemra_note_failure() { ZEMRA_FAILURES+=("$1"); }

zemra_list_failures() {
  ((${#ZEMRA_FAILURES[@]})) || return 0
  echo "failed (${#ZEMRA_FAILURES[@]}), each with where its output is:"
  printf '  %s\n' "${ZEMRA_FAILURES[@]}"
}

# The failed tests of a CTest log (its "The following tests FAILED:" lines, such as
# "  575 - Suite.Name (SEGFAULT)"), each noted with the line of the log where its result
# stands: CTest writes a failed test's output right after it (outputOnFailure).
zemra_note_ctest_failures() {
  local what=$1 log=$2 number name why at
  while read -r number name why; do
    at=$(grep -n -m1 -E "Test +#$number: " "$log" | cut -d: -f1 || true)
    zemra_note_failure "$what: $name $why: $log${at:+:$at}"
  done < <(sed -n '/^The following tests FAILED:/,/^[^[:space:]]/p' "$log" |
    sed -nE 's/^[[:space:]]+([0-9]+) - (.*) (\([^)]*\))$/\1 \2 \3/p')
}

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
    ((n_failed == 0)) || zemra_note_ctest_failures "$what" "$log"
  elif grep -q 'No tests were found' "$log"; then
    zemra_log "the $what run found no test"
  else
    zemra_log "the $what run ended without its summary"
    zemra_note_failure "$what: the CTest run ended without its summary: $log"
    ZEMRA_STATUS=1
  fi
}

# zemra_run_emulated_programs BUILD JOBS: every test program of the 32-bit build in the
# folder BUILD (its test_programs.txt), each once whole under emulation, JOBS at a time,
# in the emulated prefix with a wineserver of its own on the current display; their
# counts are added to the totals, with a line that says they ran emulated. A host that
# does not let the emulator be registered, or has no prefix for it, is said plainly and
# the run goes on without them.
zemra_run_emulated_programs() {
  local build=$1 jobs=$2 prefix log summary rc
  prefix=$(zemra_emulated_prefix_dir)
  log="${ZEMRA_LOG_DIR:-${TMPDIR:-/tmp}}/emulated"
  if [[ ! -f $prefix/system.reg ]]; then
    zemra_log "no 32-bit prefix at $prefix: the 32-bit test programs do not run on this host"
    return 0
  fi
  if ! zemra_emulation_start; then
    zemra_log "the 32-bit test programs do not run on this host"
    return 0
  fi
  zemra_log "running the 32-bit test programs of $build, each once whole, emulated ($jobs at a time)"
  set +e
  (
    set -e
    ZEMRA_WINDOWS=win32
    zemra_wine_env "$prefix"
    trap 'zemra_stop_wineserver' EXIT
    zemra_start_wineserver_only
    zemra_hold_desktop "$build/tests/testbed/testbed_desktop_hold.exe"
    python3 "$ZEMRA_ROOT/scripts/lib/run_programs.py" "$build/test_programs.txt" \
      --loader "$ZEMRA_WINE" --logs "$log" --jobs "$jobs" \
      --exclude "$ZEMRA_ROOT/tests/emulated_exclusions.txt" 2>&1 | tee "$log.out"
    exit "${PIPESTATUS[0]}"
  )
  rc=$?
  set -e
  zemra_emulation_stop
  ((rc == 0)) || ZEMRA_STATUS=1
  summary=$(grep -E '^programs=[0-9]+ passed=[0-9]+ failed=[0-9]+ skipped=[0-9]+$' "$log.out" |
    tail -1 || true)
  # A failed program's line: "NAME: P passed, F failed ... (output: LOG)".
  local line
  while read -r line; do
    zemra_note_failure "emulated 32-bit programs: $line"
  done < <(grep -E '^[^ ]+: [0-9]+ passed, [1-9][0-9]* failed' "$log.out" || true)
  if [[ -z $summary ]]; then
    zemra_log "the emulated 32-bit programs ended without their summary"
    zemra_note_failure "emulated 32-bit programs: the run ended without its summary: $log.out"
    ZEMRA_STATUS=1
    return 0
  fi
  local programs passed failed skipped
  read -r programs passed failed skipped < <(sed -E 's/[a-z]+=//g' <<<"$summary")
  # Skipped tests count as passed, as CTest counts them.
  ZEMRA_PASSED=$((ZEMRA_PASSED + passed + skipped))
  ZEMRA_FAILED=$((ZEMRA_FAILED + failed))
  zemra_log "32-bit test programs, emulated (qemu-i386): $programs programs," \
    "$((passed + skipped)) tests passed ($skipped of them skipped), $failed failed"
}
