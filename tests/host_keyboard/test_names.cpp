// ctest shows each test's full name on one line of an 80-column terminal: keep them short.
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Names, FitTheLine) {
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(t)->name();
      EXPECT_LE(name.size(), 36u) << name;
    }
  }
}

}  // namespace
