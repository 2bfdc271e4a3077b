#include "core/workspace/version_parse.h"

#include <gtest/gtest.h>

namespace vellumar::workspace {
namespace {

TEST(VersionParse, ReadsTheFirstDottedVersion) {
  struct Case {
    const char* text;
    std::optional<Version> want;
  };
  const Case cases[] = {
      {"v18.17.1", Version{18, 17, 1}},
      {"node 20.5", Version{20, 5, 0}},
      {"build 7 of 1.4.2", Version{1, 4, 2}},
      {"12", std::nullopt},
      {"1.x 2.3", Version{2, 3, 0}},
      {"2.0.0!", std::nullopt},
      {"1.2.3-beta", Version{1, 2, 3}},
      {"10.0.19045.1", Version{10, 0, 19045}},
      {"99999999999999999999.1", std::nullopt},
      {"18446744073709551615.1", Version{18446744073709551615ULL, 1, 0}},
      {"", std::nullopt},
      {"no digits", std::nullopt},
      {"1.", std::nullopt},
      {"1..2", std::nullopt},
      {".5.6", Version{5, 6, 0}},
      {"a1b2.3", Version{2, 3, 0}},
      {"007.08.09", Version{7, 8, 9}},
      {"2.1.5\n", Version{2, 1, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(version_parse(c.text), c.want) << c.text;
}

TEST(VersionParse, ComparesNumberByNumber) {
  EXPECT_LT(*version_parse("2.9.9"), *version_parse("2.10.0"));
  EXPECT_LT(*version_parse("2.1"), *version_parse("2.1.1"));
  EXPECT_EQ(*version_parse("2.1"), *version_parse("2.1.0"));
  EXPECT_GT(*version_parse("3.0.0"), *version_parse("2.99.99"));
}

}  // namespace
}  // namespace vellumar::workspace
