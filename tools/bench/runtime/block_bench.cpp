// How fast a server code block runs: compiling and evaluating
//   WVT_SETTITLE("Invoice " + LTRIM(STR(v := 42)))
// as the command stream does for every "BLK" command, evaluating the compiled block
// alone, and the same work as direct C++ calls of the same native functions (the
// floor). WVT_SETTITLE is a no-op here.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench -j4 --target runtime_block_bench
//   build/bench/tools/bench/runtime/runtime_block_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "runtime/compiler/compiler.h"
#include "runtime/compiler/operators.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/symbols.h"
#include "runtime/library/library.h"

namespace {

int titles = 0;

rt::Value setTitle(rt::Args& args) {
  titles += static_cast<int>(args[1].asText().size() & 1);
  return rt::Value();
}

const char* const kBlockText = "{|v| WVT_SETTITLE(\"Invoice \" + LTRIM(STR(v := 42)))}";

void CompileAndEvaluate(benchmark::State& state) {
  for (auto _ : state) {
    rt::Value block = rt::compileBlock(kBlockText);
    benchmark::DoNotOptimize(rt::evaluate(block));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CompileAndEvaluate);

void EvaluateCompiled(benchmark::State& state) {
  const rt::Value block = rt::compileBlock(kBlockText);
  for (auto _ : state) benchmark::DoNotOptimize(rt::evaluate(block));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EvaluateCompiled);

// The same calls made from C++: the natives called straight through their
// pointers with argument arrays, the concatenation by the operator function.
void DirectCalls(benchmark::State& state) {
  const rt::NativeFunction str = rt::findFunction("STR")->native;
  const rt::NativeFunction ltrim = rt::findFunction("LTRIM")->native;
  const rt::NativeFunction title = rt::findFunction("WVT_SETTITLE")->native;
  const rt::Value prefix = rt::Value::text("Invoice ");
  for (auto _ : state) {
    rt::Value v = rt::Value::integer(42);
    rt::CallArg a1[] = {rt::CallArg(v)};
    rt::Args args1(a1);
    rt::CallArg a2[] = {rt::CallArg(str(args1))};
    rt::Args args2(a2);
    rt::CallArg a3[] = {rt::CallArg(rt::opAdd(prefix, ltrim(args2)))};
    rt::Args args3(a3);
    benchmark::DoNotOptimize(title(args3));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DirectCalls);

// Keeps each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Single runs, or the mean when the runs are repeated.
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type == Run::RT_Iteration || mean) {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rt::registerModule("bench", {{"WVT_SETTITLE", setTitle}});
  rt::registerLibrary();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double direct = reporter.times["DirectCalls"];
  if (direct > 0) {
    std::printf("evaluation / direct C++ calls: %.2f\n",
                reporter.times["EvaluateCompiled"] / direct);
    std::printf("compile+evaluation / direct C++ calls: %.2f\n",
                reporter.times["CompileAndEvaluate"] / direct);
  }
  benchmark::Shutdown();
  return 0;
}
