#!/usr/bin/env bash
# What scripts/run does before it starts the program: the set-up, then CMake only when
# the tree changed since the last build (a changed source or CMake file builds, changed
# presets configure first), and no CMake at all when nothing changed. Runs on a copy
# of the scripts in a small tree, with stand-ins for the set-up, CMake and Wine that
# write down how they are called.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zemra-run-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$here/checks.sh"

root=$work/root
mkdir -p "$root/scripts/lib" "$root/client" "$work/bin"
cp "$source_root/scripts/run" "$root/scripts/"
cp "$source_root"/scripts/lib/*.sh "$root/scripts/lib/"
printf '#!/bin/sh\necho "setup $*" >>"%s/calls"\n' "$work" >"$root/scripts/setup"
echo '{}' >"$root/CMakePresets.json"
echo 'int main() {}' >"$root/client/main.cpp"
# CMake: configuring makes the cache, building the program (unless told to fail).
cat >"$work/bin/cmake" <<STAND_IN
#!/bin/sh
echo "cmake \$*" >>"$work/calls"
if [ "\$1" = --preset ]; then mkdir -p "$root/build/\$2"; touch "$root/build/\$2/CMakeCache.txt"; fi
if [ "\$1" = --build ]; then
  [ -f "$work/fail" ] && exit 1
  mkdir -p "$root/build/\$3/client"; touch "$root/build/\$3/client/zclient.exe"
fi
exit 0
STAND_IN
printf '#!/bin/sh\necho "wine $*" >>"%s/calls"\n' "$work" >"$work/bin/wine"
chmod +x "$root/scripts/setup" "$work/bin/cmake" "$work/bin/wine"

# One start: the calls it made, joined by "; ", and its exit code.
start() {
  rm -f "$work/calls"
  env PATH="$work/bin:$PATH" DISPLAY=:99 ZEMRA_WINDOWS=win32 ZEMRA_HOST_RUNS_32BIT=1 \
    ZEMRA_WINDOWS_SAID=win32 ZEMRA_WINE32_LOADER="$work/bin/wine" ZEMRA_JOBS=2 \
    XDG_CACHE_HOME="$work/cache" "$root/scripts/run" 127.0.0.1 2011 app 2>/dev/null
  local rc=$?
  echo "$(paste -sd';' "$work/calls" | sed 's/;/; /g') rc=$rc"
}
# Everything in the tree a minute old, then FILE changed now.
change() {
  find "$root" -exec touch -d '-1 minute' {} +
  [[ -n ${1:-} ]] && touch "$root/$1"
}

setup="setup demo"
configure="cmake --preset win32"
build="cmake --build --preset win32 -j 2 --target zclient"
wine="wine $root/build/win32/client/zclient.exe 127.0.0.1 2011 app"

check "first start" "$setup; $configure; $build; $wine rc=0" "$(start)"
change
check "nothing changed" "$setup; $wine rc=0" "$(start)"
check "nothing changed, again" "$setup; $wine rc=0" "$(start)"
change client/main.cpp
check "a source changed" "$setup; $build; $wine rc=0" "$(start)"
check "after that build" "$setup; $wine rc=0" "$(start)"
change
echo 'add_executable(zclient main.cpp)' >"$root/client/CMakeLists.txt"
check "a CMake file added" "$setup; $build; $wine rc=0" "$(start)"
change CMakePresets.json
check "the presets changed" "$setup; $configure; $build; $wine rc=0" "$(start)"
change client/main.cpp
touch "$work/fail"
check "a build that fails" "$setup; $build rc=1" "$(start)"
rm "$work/fail"
check "builds again after a failed build" "$setup; $build; $wine rc=0" "$(start)"
change
rm "$root/build/win32/client/zclient.exe"
check "the program removed" "$setup; $build; $wine rc=0" "$(start)"

echo "run start: $passes passed, $failures failed"
((failures == 0))
