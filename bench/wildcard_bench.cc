// Wildcard matching as SUMIF criteria and Like use it, on patterns with many stars
// against texts that nearly match: the time must grow with the text's length times the
// pattern's, never with the number of ways to split the text between the stars.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/formula/evaluate.h"
#include "platform/values/text.h"

namespace {

void BM_CriteriaManyStarsNoMatch(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(platform::WildcardMatch("*a*a*a*a*a*a*a*a*a*a*b", text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CriteriaManyStarsNoMatch)->RangeMultiplier(10)->Range(40, 40000)->Complexity();

void BM_LikeManyStarsNoMatch(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(platform::LikeMatch(text, "*a*[a-c]*#*a*a*?*a*a*a*b"));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LikeManyStarsNoMatch)->RangeMultiplier(10)->Range(40, 40000)->Complexity();

}  // namespace
