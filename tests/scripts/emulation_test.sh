#!/usr/bin/env bash
# The registration of the 32-bit emulator (scripts/lib/common.sh) against a stand-in of
# the kernel's binfmt_misc: a folder whose "register" file is a plain file, and a
# zemra_as_root that, after each command, carries out what was written there as the
# kernel would (a registration line makes the handler's file, "-1" written to it removes
# it). Nothing is mounted or registered for real.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zemra-emulation.XXXXXX")
sleeper=
trap '[[ -n $sleeper ]] && kill "$sleeper" 2>/dev/null; rm -rf "$work"' EXIT
source "$here/checks.sh"

printf '#!/bin/sh\nexit 0\n' >"$work/qemu"
printf '#!/bin/sh\necho wine-8.0\n' >"$work/runs"
chmod +x "$work/qemu" "$work/runs"

# in_shell SCRIPT: SCRIPT in a fresh bash with common.sh and the stand-in kernel.
in_shell() {
  env -u ZEMRA_HOST_RUNS_32BIT -u QEMU_RESERVED_VA ZEMRA_BINFMT_DIR="$work/binfmt" \
    XDG_CACHE_HOME="$work/cache" ZEMRA_QEMU_I386="$work/qemu" ZEMRA_WINE32_LOADER="$work/runs" \
    bash -c '
      source "$1/../../scripts/lib/common.sh"
      kernel() {
        local dir=$ZEMRA_BINFMT_DIR line name f
        if [[ -s $dir/register ]]; then
          line=$(cat "$dir/register")
          : >"$dir/register"
          name=$(cut -d: -f2 <<<"$line")
          printf "enabled\ninterpreter %s\nflags: %s\n" "$(cut -d: -f7 <<<"$line")" \
            "$(cut -d: -f8 <<<"$line")" >"$dir/$name"
        fi
        for f in "$dir"/*; do
          [[ $(head -1 "$f") == -1 ]] && rm -f "$f"
        done
        return 0
      }
      zemra_as_root() {
        [[ $1 == mount ]] && return 1  # this stand-in host refuses to mount
        "$@"
        local rc=$?
        kernel
        return $rc
      }
      '"$1" _ "$here" 2>&1
}

handler=$work/binfmt/zemra-qemu-i386
reset() {
  rm -rf "$work/binfmt" "$work/cache"
  mkdir -p "$work/binfmt"
  : >"$work/binfmt/register"
}

# Registered for the run, with the emulator, opened at once (F), and the guest's
# address space that a 32-bit kernel gives; removed at the end.
reset
out=$(in_shell 'zemra_emulation_start >/dev/null 2>&1; echo "$QEMU_RESERVED_VA"
  cat "$ZEMRA_BINFMT_DIR/zemra-qemu-i386"; zemra_emulation_stop; echo "after: ${QEMU_RESERVED_VA:-unset}"')
check "registered with the emulator" "0x90000000|enabled|interpreter $work/qemu|flags: F|after: unset" \
  "$(tr '\n' '|' <<<"$out" | sed 's/|$//')"
check "removed at the end" "no" "$([[ -e $handler ]] && echo yes || echo no)"

# A run that fails after registering removes the handler on its way out.
reset
in_shell 'set -e; trap zemra_emulation_stop EXIT; zemra_emulation_start; false' >/dev/null
check "removed when the run fails" "no" "$([[ -e $handler ]] && echo yes || echo no)"

# Two runs at once share it: the first to end leaves it to the other.
reset
sleep 60 &
sleeper=$!
in_shell 'zemra_emulation_start >/dev/null 2>&1; echo '"$sleeper"' >>"$(zemra_emulation_holders)"
  zemra_emulation_stop' >/dev/null
check "kept while another run holds it" "yes" "$([[ -e $handler ]] && echo yes || echo no)"
# ... which means this host does not run 32-bit code itself, whatever the loader says.
check "the probe says no while it is held" "0" \
  "$(in_shell 'zemra_choose_windows >/dev/null 2>&1; echo "$ZEMRA_HOST_RUNS_32BIT"')"
kill "$sleeper"
wait "$sleeper" 2>/dev/null
sleeper=
# The holder is gone (a killed run): the probe removes the handler and asks the loader.
check "a stale handler is removed by the probe" "1 no" \
  "$(in_shell 'zemra_choose_windows >/dev/null 2>&1; echo "$ZEMRA_HOST_RUNS_32BIT"') $(
    [[ -e $handler ]] && echo yes || echo no)"

# Hosts that do not let it be registered, said plainly.
reset
rm "$work/binfmt/register"
out=$(in_shell 'zemra_emulation_start; echo "rc=$?"')
check "no binfmt_misc to mount: refused" "rc=1" "$(tail -1 <<<"$out")"
[[ $out == *"does not let binfmt_misc be mounted"* ]] || check "mount message" "said" "$out"
out=$(in_shell 'ZEMRA_QEMU_I386=/nonexistent/qemu-i386
  zemra_emulation_start; echo "rc=$?"')
check "no emulator: refused" "rc=1" "$(tail -1 <<<"$out")"
[[ $out == *"qemu-user"* ]] || check "emulator message" "said" "$out"

echo "emulation: $passes passed, $failures failed"
((failures == 0))
