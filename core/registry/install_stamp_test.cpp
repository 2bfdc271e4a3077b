#include "core/registry/install_stamp.h"

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {
using vellumar::testing::TempDir;
using vellumar::testing::write_file;

TEST(InstallStamp, BothFormsByteExact) {
  InstallStamp payload{"relay", "2.1.5", "ab12", std::nullopt, std::nullopt, std::nullopt,
                       "20250301-093000", stamp_by()};
  EXPECT_EQ(install_stamp_text(payload),
            "{\n  \"id\": \"relay\",\n  \"version\": \"2.1.5\",\n  \"sha256\": \"ab12\",\n"
            "  \"placed\": \"20250301-093000\",\n  \"by\": \"VELLUMAR 2.1.5\"\n}\n");
  InstallStamp npm{"hwpx", "1.3.0", std::nullopt, "@vellumar/hwpx-mcp", "sha512-AAA=", "npm",
                   "20250301-093000", stamp_by()};
  EXPECT_EQ(install_stamp_text(npm),
            "{\n  \"id\": \"hwpx\",\n  \"version\": \"1.3.0\",\n  \"package\": \"@vellumar/hwpx-mcp\",\n"
            "  \"integrity\": \"sha512-AAA=\",\n  \"source\": \"npm\",\n"
            "  \"placed\": \"20250301-093000\",\n  \"by\": \"VELLUMAR 2.1.5\"\n}\n");
}

TEST(InstallStamp, ReadsWhatWasWrittenAndNothingFromOddFiles) {
  TempDir tmp;
  InstallStamp s{"relay", "2.1.5", "ab", std::nullopt, std::nullopt, std::nullopt, "p", "b"};
  write_file(tmp.path() / "a" / "VELLUMAR.json", install_stamp_text(s));
  auto back = install_stamp_read(tmp.path() / "a");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, "relay");
  EXPECT_EQ(back->version, "2.1.5");
  EXPECT_EQ(back->sha256, "ab");
  EXPECT_EQ(back->source, std::nullopt);

  write_file(tmp.path() / "bom" / "VELLUMAR.json", "\xEF\xBB\xBF{\"version\":\"1.0.0\",\"sha256\":5}");
  auto bom = install_stamp_read(tmp.path() / "bom");
  ASSERT_TRUE(bom);
  EXPECT_EQ(bom->version, "1.0.0");
  EXPECT_EQ(bom->sha256, std::nullopt);  // not a text

  EXPECT_FALSE(install_stamp_read(tmp.path() / "none"));
  write_file(tmp.path() / "bad" / "VELLUMAR.json", "[1]");
  EXPECT_FALSE(install_stamp_read(tmp.path() / "bad"));
  write_file(tmp.path() / "latin" / "VELLUMAR.json", "{\"version\":\"\xE9\"}");
  EXPECT_FALSE(install_stamp_read(tmp.path() / "latin"));
}

}  // namespace
}  // namespace vellumar::registry
