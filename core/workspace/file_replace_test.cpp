#include "core/workspace/file_replace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class FileReplaceTest : public testing::TempHomeTest {};

TEST_F(FileReplaceTest, ReplacesWholeAndLeavesNoTemporaryFile) {
  fs::path f = root() / "a.json";
  write_file(f, "old");
  ASSERT_TRUE(replace_file(f, std::string("new\0bytes", 9)));
  EXPECT_EQ(read_file(f), std::string("new\0bytes", 9));
  std::string back;
  ASSERT_TRUE(read_whole_file(f, back));
  EXPECT_EQ(back.size(), 9u);
  EXPECT_FALSE(read_whole_file(root() / "missing", back));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(root())) entries += e.path().filename() != "home" &&
                                                                  e.path().filename() != "data" &&
                                                                  e.path().filename() != "vault";
  EXPECT_EQ(entries, 1);

  // Into a folder that does not exist: an error, nothing made.
  auto r = replace_file(root() / "no" / "b.json", "x");
  EXPECT_FALSE(r);
  EXPECT_FALSE(fs::exists(root() / "no"));
}

TEST_F(FileReplaceTest, DamagedFilesAreSetAsideUnderFreeNames) {
  fs::path f = root() / "refs.json";
  write_file(f, "one");
  ASSERT_TRUE(set_aside_damaged(f));
  write_file(f, "two");
  ASSERT_TRUE(set_aside_damaged(f));
  EXPECT_FALSE(fs::exists(f));
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(root()))
    if (e.path().filename().string().starts_with("refs.json.bad-")) kept.push_back(read_file(e.path()));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace vellumar::workspace
