#!/bin/bash
# Builds a libFuzzer target with clang and runs it.
#   tools/fuzz/run.sh client|runtime|config|cmdline|dialogs|filedialog [seconds]     (default 600)
# client fuzzes the command stream, runtime the code-block compiler and evaluator,
# config the configuration file reader, cmdline the command-line splitting with the
# runtime switches and the parameters taken from the arguments, dialogs the dialog
# template compiler and the check of templates sent as bytes, filedialog the file
# dialogs' filter text, file buffers and the split of a multiple selection.
# The working corpus lives in build/fuzz/<subject>-corpus, seeded from the subject's
# corpus/; new findings (crash-*, leak-*, timeout-*) land in build/fuzz/.
set -euo pipefail
subject=${1:-}
case "$subject" in
  client) target=client_command_fuzzer dict=command.dict max_len=16384 ;;
  runtime) target=runtime_block_fuzzer dict=block.dict max_len=65536 ;;
  config) target=config_file_fuzzer dict=config.dict max_len=8192 ;;
  cmdline) target=command_line_fuzzer dict=cmdline.dict max_len=4096 ;;
  dialogs) target=dialogs_template_fuzzer dict=template.dict max_len=4096 ;;
  filedialog) target=file_dialog_fuzzer dict=filedialog.dict max_len=8192 ;;
  *)
    echo "usage: $0 client|runtime|config|cmdline|dialogs|filedialog [seconds]" >&2
    exit 2
    ;;
esac
here=$(cd "$(dirname "$0")/$subject" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${2:-600}
build=$root/build/fuzz
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DZEMRA_SANITIZE=ON -DZEMRA_FUZZ=ON > "$build.configure.log"
cmake --build "$build" -j4 --target "$target"
mkdir -p "$build/$subject-corpus"
cp -n "$here"/corpus/* "$build/$subject-corpus/" 2>/dev/null || true
cd "$build"
exec "./tools/fuzz/$subject/$target" "$build/$subject-corpus" \
  -dict="$here/$dict" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
  -max_len="$max_len" -print_final_stats=1
