#!/usr/bin/env bash
# Runs the soak (tools/soak/soak.py) on a display and a Wine prefix of its own.
#   tools/soak/run.sh OUT-DIR [minutes]     (default 60)
# The prefix is $ZEMRA_WINEPREFIX or the "soak" prefix under ~/.cache/zemra, prepared
# like the test prefix; the display is the first free one from $ZEMRA_XVFB_FROM (90).
# Builds zclient_bench in the Windows build that runs here first.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/common.sh"
out=${1:?usage: $0 OUT-DIR [minutes]}
minutes=${2:-60}
zemra_setup_prefix soak
prefix=$ZEMRA_PREFIX
cmake --build --preset "$ZEMRA_WINDOWS" -j4 --target zclient_bench >/dev/null
trap 'zemra_stop_wineserver; zemra_stop_xvfb' EXIT
zemra_wine_env "$prefix"
zemra_start_xvfb
zemra_start_wineserver
# Debian's Python, which has matplotlib for the plot.
"${ZEMRA_PYTHON:-/usr/bin/python3}" "$ZEMRA_ROOT/tools/soak/soak.py" --out "$out" --minutes "$minutes"
