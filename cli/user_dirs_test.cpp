#include "cli/user_dirs.h"

#include <gtest/gtest.h>

#include "cli/target_word.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {

class UserDirsTest : public testing::TempHomeTest {};

TEST_F(UserDirsTest, ProfileStandsInForTheHomeAndIgnoresTheEnvironment) {
  CliArgs args;
  args.profile = root() / "p";
  auto dirs = resolve_user_dirs(args);
  ASSERT_TRUE(dirs.has_value()) << dirs.error();
  EXPECT_EQ(dirs->home, root() / "p");
  EXPECT_EQ(dirs->roaming, root() / "p" / "AppData" / "Roaming");
  EXPECT_EQ(dirs->local, root() / "p" / "AppData" / "Local");
}

TEST_F(UserDirsTest, WithoutProfileTheUsersFolders) {
  auto dirs = resolve_user_dirs(CliArgs{});
  ASSERT_TRUE(dirs.has_value()) << dirs.error();
  EXPECT_EQ(dirs->home, home());
  EXPECT_EQ(dirs->roaming, roaming());
  EXPECT_EQ(dirs->local, local());

  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  auto none = resolve_user_dirs(CliArgs{});
  ASSERT_FALSE(none.has_value());
  // The message names what is missing on this system.
#ifdef _WIN32
  EXPECT_EQ(none.error(), "사용자 폴더(USERPROFILE)를 알 수 없습니다");
#else
  EXPECT_EQ(none.error(), "사용자 폴더(HOME)를 알 수 없습니다");
#endif
}

TEST_F(UserDirsTest, WritingCommandsMustSayWhere) {
  CliArgs neither;
  EXPECT_EQ(require_target(neither).error(),
            "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).");
  CliArgs both;
  both.profile = root();
  both.real = true;
  EXPECT_EQ(require_target(both).error(), "--profile 과 --real 은 같이 쓸 수 없습니다.");
  CliArgs real;
  real.real = true;
  EXPECT_EQ(require_target(real)->home, home());
  CliArgs profile;
  profile.profile = root() / "p";
  EXPECT_EQ(require_target(profile)->home, root() / "p");
}

TEST(CheckTargetWord, ExactWords) {
  EXPECT_EQ(check_target_word("code"), 0);
  EXPECT_EQ(check_target_word("desktop"), 1);
  EXPECT_EQ(check_target_word("antigravity"), 2);
  EXPECT_EQ(check_target_word("codex"), 3);
  for (const char* w : {"Code", "claude", "", "codex "}) EXPECT_EQ(check_target_word(w), std::nullopt) << w;
}

}  // namespace
}  // namespace vellumar::cli
