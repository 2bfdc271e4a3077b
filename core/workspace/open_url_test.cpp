/*
 * Checks which addresses open_url passes to the shell opener and which error it returns otherwise.
 * Both tests set up a ShellOpenRecorder before the call, then read the result and, where it
 * matters, the recorded targets.
 */
#include "core/workspace/open_url.h"

#include <gtest/gtest.h>

#include "platform/shell.h"

namespace vellumar::workspace {
namespace {

TEST(OpenUrl, OpensOnlyWebAddressesAsOneWord) {
  struct Case {
    std::string address;
    bool opens;
  };
  // The last case gives its length, 20, because a plain literal would end at the NUL and leave an
  // 18-byte address that opens.
  const Case cases[] = {
      {"https://open.neis.go.kr/", true},
      {"http://", true},
      {"https://학교.kr/알림?q=\"가\"&b=1", true},
      {"HTTPS://example.com", false},
      {"Http://example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"", false},
      {"https://a.example/ b", false},
      {"https://a.example/\tb", false},
      {"https://a.example/\nb", false},
      {"https://a.example/\u3000b", false},  // ideographic space
      {"https://a.example/\u00a0b", false},
      {"https://a.example/\x7f", false},
      {"https://a.example/\xc2\x85", false},  // next line, a C1 control
      {std::string("https://a.example/\0b", 20), false},
  };
  for (const auto& c : cases) {
    // A new recorder per case, so targets() holds only what this address caused.
    platform::ShellOpenRecorder recorder;
    auto r = open_url(c.address);
    if (c.opens) {
      EXPECT_TRUE(r.has_value()) << c.address;
      EXPECT_EQ(recorder.targets(), std::vector<std::string>{c.address});
    } else {
      ASSERT_FALSE(r.has_value()) << c.address;
      EXPECT_EQ(r.error(), "웹 주소만 엽니다") << c.address;
      // An error alone is not enough: the opener must not have been reached.
      EXPECT_TRUE(recorder.targets().empty()) << c.address;
    }
  }
}

TEST(OpenUrl, ReportsTheOpenersCode) {
  platform::ShellOpenRecorder recorder(3);
  auto r = open_url("https://example.com");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "브라우저를 열지 못했습니다(코드 3)");
}

}  // namespace
}  // namespace vellumar::workspace
