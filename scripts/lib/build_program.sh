# Shared by scripts/run and scripts/demo (sourced after common.sh).
#
# Provides:
#   zemra_build_program PRESET   makes sure build/PRESET/client/zclient.exe is built
#                                from the tree as it is: configures the preset when it
#                                is not configured yet or its presets changed, and
#                                builds (ZEMRA_JOBS jobs, default: number of cores)
#                                when some file of the tree is newer than the last
#                                build that succeeded (build/PRESET/zclient-checked.stamp).
#                                With nothing changed it runs no CMake at all, which
#                                would cost a second or two before every start.

# Whether a file or folder of the source tree (build folders, Git's files and Python's
# caches left out) is newer than FILE. A changed source, a changed CMake file and an
# added or removed file (its folder changes) all count.
zemra_tree_newer_than() {
  [[ -n $(find "$ZEMRA_ROOT" \( -path "$ZEMRA_ROOT/build" -o -path "$ZEMRA_ROOT/.git" \
    -o -name __pycache__ \) -prune -o -newer "$1" -print -quit) ]]
}

zemra_build_program() {
  local preset=$1 build="$ZEMRA_ROOT/build/$1"
  local program="$build/client/zclient.exe" checked="$build/zclient-checked.stamp"
  if [[ ! -f $build/CMakeCache.txt || $ZEMRA_ROOT/CMakePresets.json -nt $build/CMakeCache.txt ]]; then
    cmake --preset "$preset" >/dev/null
  elif [[ -f $program && -f $checked ]] && ! zemra_tree_newer_than "$checked"; then
    return 0
  fi
  # The stamp takes the time the build starts: a file changed while it runs is newer.
  touch "$checked.new"
  # A changed CMake file makes the build configure again by itself.
  cmake --build --preset "$preset" -j "${ZEMRA_JOBS:-$(nproc)}" --target zclient
  mv "$checked.new" "$checked"
}
