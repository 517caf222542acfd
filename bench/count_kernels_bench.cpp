// The counting kernels on text in memory, per kernel and per kind of text:
// what each costs apart from reading the file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "count/count_kernel.h"

namespace {

// 20-byte CRLF lines, every eighth a comment.
std::string ShortLines(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 20);
  for (std::size_t i = 0; text.size() < bytes; ++i)
    text += (i % 8 == 0) ? ";comment 345678901\r\n" : "tagline 2345678901\r\n";
  return text;
}

std::string OneLine(std::size_t bytes) { return std::string(bytes, 'a') + "\r\n"; }

void Count(benchmark::State& state, const tav::NamedCountKernel& kernel, const std::string& text) {
  for (auto _ : state) {
    tav::LineCarry carry;
    benchmark::DoNotOptimize(
        kernel.count(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), carry));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // One block of the save's size, so the text stays in the caches.
  static const std::string shortLines = ShortLines(1 << 20);
  static const std::string oneLine = OneLine(1 << 20);
  for (const auto& k : tav::AvailableCountKernels()) {
    benchmark::RegisterBenchmark((k.name + "/20-byte-lines").c_str(),
                                 [k](benchmark::State& s) { Count(s, k, shortLines); });
    benchmark::RegisterBenchmark((k.name + "/one-line").c_str(),
                                 [k](benchmark::State& s) { Count(s, k, oneLine); });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
