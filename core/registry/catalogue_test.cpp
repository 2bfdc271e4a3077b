#include "core/registry/catalogue.h"

#include <gtest/gtest.h>

namespace vellumar::registry {
namespace {

TEST(ModuleCatalogue, HoldsTheThreeModulesInOrderAndOnlyPixellabIsRemote) {
  auto all = module_specs();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, "playwright");
  EXPECT_EQ(all[1].id, "filesystem");
  EXPECT_EQ(all[2].id, "pixellab");
  EXPECT_EQ(all[2].label, "픽셀 아트");
  EXPECT_FALSE(all[0].remote_url);
  EXPECT_FALSE(all[1].remote_url);
  ASSERT_TRUE(all[2].remote_url);
  EXPECT_TRUE(all[2].remote_url->starts_with("https://"));
  EXPECT_TRUE(all[2].remote_url->ends_with("/mcp"));
  ASSERT_TRUE(all[2].info_url);
  EXPECT_TRUE(all[2].info_url->ends_with("/pixellab-api"));
}

TEST(ModuleCatalogue, LooksUpByExactId) {
  ASSERT_NE(module_by_id("filesystem"), nullptr);
  EXPECT_EQ(module_by_id("filesystem")->label, "학교 자료 폴더 읽고 쓰기");
  EXPECT_EQ(module_by_id("PixelLab"), nullptr);
  EXPECT_EQ(module_by_id("pixellab "), nullptr);
  EXPECT_EQ(module_by_id(""), nullptr);
}

}  // namespace
}  // namespace vellumar::registry
