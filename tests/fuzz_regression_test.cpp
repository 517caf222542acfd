// The fuzzers' checks on their committed seed corpora (fuzz/corpus/<fuzzer>/seed-*)
// and on every input a fuzzer ever found a fault with (fixtures/fuzz/<fuzzer>/),
// so a fault once found stays fixed in the ordinary test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/config_read_check.h"
#include "fuzz/input_decoder_check.h"
#include "fuzz/line_entry_check.h"
#include "fuzz/tagline_count_check.h"

namespace tav::fuzz {
namespace {

namespace fs = std::filesystem;

struct Fuzzer {
  const char* name;
  std::string (*check)(const std::uint8_t*, std::size_t);
};

const Fuzzer kFuzzers[] = {
    {"input_decoder", CheckInputDecoder},
    {"line_entry", CheckLineEntry},
    {"tagline_count", CheckTaglineCount},
    {"config_read", CheckConfigRead},
};

// The files in `dir` whose names begin with `prefix`, in name order.
std::vector<fs::path> Inputs(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Replay(const Fuzzer& f, const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    const std::vector<std::uint8_t> bytes = Bytes(file);
    EXPECT_EQ(f.check(bytes.data(), bytes.size()), "") << file;
  }
}

class FuzzReplay : public ::testing::TestWithParam<Fuzzer> {};

TEST_P(FuzzReplay, SeedCorpusPassesTheChecks) {
  const auto files = Inputs(fs::path(TAV_FUZZ_CORPUS) / GetParam().name, "seed-");
  ASSERT_FALSE(files.empty()) << "no seed corpus for " << GetParam().name;
  Replay(GetParam(), files);
}

TEST_P(FuzzReplay, EveryFindingStaysFixed) {
  Replay(GetParam(), Inputs(fs::path(TAV_FIXTURES) / "fuzz" / GetParam().name, ""));
}

INSTANTIATE_TEST_SUITE_P(Fuzzers, FuzzReplay, ::testing::ValuesIn(kFuzzers),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tav::fuzz
