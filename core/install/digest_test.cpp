#include "core/install/digest.h"

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {

TEST(Digest, KnownVectors) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sri_sha512(""),
            "sha512-z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+"
            "SfaPg==");
  EXPECT_EQ(sri_sha512("any bytes").size(), 7u + 88u);
}

TEST(Digest, FileDigestReadsInPiecesAndReportsMissingFiles) {
  vellumar::testing::TempDir tmp;
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 251);
  vellumar::testing::write_file(tmp.path() / "f", big);
  auto d = file_sha256(tmp.path() / "f");
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, sha256_hex(big));
  auto missing = file_sha256(tmp.path() / "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace vellumar::install
