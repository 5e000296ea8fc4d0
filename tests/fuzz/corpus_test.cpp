// Every seed of tests/fuzz/corpus/<target>/ and every input saved in
// tests/fuzz/crashes/<target>/ (the crashes fuzzing found, named after the fault) through
// its target, in the normal build, so a fixed parser stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/fuzz_target.h"

namespace vt::fuzz {
namespace {
namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const std::string& target) {
  std::vector<fs::path> out;
  for (const char* kind : {"corpus", "crashes"}) {
    fs::path dir = fs::path(VT_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(dir)) continue;
    for (auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

class FuzzInputs : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzInputs, EverySavedInputPasses) {
  auto inputs = InputsOf(GetParam());
  ASSERT_FALSE(inputs.empty()) << "no seed corpus for " << GetParam();
  Entry entry = Targets().at(GetParam());
  for (const auto& path : inputs) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs,
                         ::testing::Values("name_answer", "ranking_answer", "skin_record", "settings_file",
                                           "scenario_file"),
                         [](const auto& info) { return info.param; });

TEST(FuzzInputs, EveryTargetIsListed) {
  EXPECT_EQ(Targets().size(), 5u) << "a new target needs its row above";
}

}  // namespace
}  // namespace vt::fuzz
