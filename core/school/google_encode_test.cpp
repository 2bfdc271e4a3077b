#include "core/school/google_encode.h"

#include <gtest/gtest.h>

#include "core/school/google_callback.h"

namespace vellumar::school {
namespace {

TEST(GoogleEncode, PercentAndFormEncoding) {
  EXPECT_EQ(percent_encode("a b~"), "a%20b~");
  EXPECT_EQ(percent_encode("한"), "%ED%95%9C");
  EXPECT_EQ(percent_encode("A-z.0_9/+*"), "A-z.0_9%2F%2B%2A");
  EXPECT_EQ(form_encode({{"a b", "x*y~/"}, {"k", ""}}), "a+b=x*y%7E%2F&k=");
}

TEST(GoogleEncode, QueryDecoding) {
  EXPECT_EQ(query_component_decode("a+b%2Fc%zz"), "a b/c%zz");
  EXPECT_EQ(query_component_decode("%"), "%");
  EXPECT_EQ(query_component_decode("%4"), "%4");
  EXPECT_EQ(query_component_decode("%FF"), "\xEF\xBF\xBD");
  FormPairs pairs = query_decode("&state=s1&&flag&state=s2&code=c%3D1");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"flag", ""}));
  EXPECT_EQ(*query_value(pairs, "state"), "s1");
  EXPECT_EQ(*query_value(pairs, "code"), "c=1");
  EXPECT_EQ(query_value(pairs, "error"), nullptr);
}

TEST(GoogleEncode, Base64UrlHasNoPaddingAndTheUrlAlphabet) {
  EXPECT_EQ(base64url(""), "");
  EXPECT_EQ(base64url("f"), "Zg");
  EXPECT_EQ(base64url("fo"), "Zm8");
  EXPECT_EQ(base64url("foo"), "Zm9v");
  EXPECT_EQ(base64url("\xfb\xff\xbf"), "-_-_");
  // The PKCE example verifier and challenge (RFC 7636, appendix B).
  EXPECT_EQ(base64url(sha256_digest("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(GoogleEncode, RandomBytesDiffer) {
  auto a = random_bytes(48);
  auto b = random_bytes(48);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 48u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(base64url(*a).size(), 64u);
  EXPECT_EQ(base64url(*random_bytes(18)).size(), 24u);
}

TEST(GoogleCallback, RecognisesOnlyTheGetOfTheCallbackPath) {
  struct Case {
    const char* line;
    std::optional<std::string> query;
  } cases[] = {
      {"GET /auth/google/callback?state=a&code=b HTTP/1.1\r\n", "state=a&code=b"},
      {"GET /auth/google/callback HTTP/1.1\r\n", ""},
      {"GET  /auth/google/callback?x?y HTTP/1.1\r\n", "x?y"},
      {"POST /auth/google/callback?state=a HTTP/1.1\r\n", std::nullopt},
      {"GET /favicon.ico HTTP/1.1\r\n", std::nullopt},
      {"GET /auth/google/callbackX HTTP/1.1\r\n", std::nullopt},
      {"GET \r\n", std::nullopt},
      {"GET", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(callback_query(c.line), c.query) << c.line;
}

TEST(GoogleCallback, PageEscapesAndReplyCountsBytes) {
  std::string page = login_page("제<목", "메시지");
  EXPECT_NE(page.find("<h2>제&lt;목</h2><p style=\"color:#5b6472\">메시지</p></div>"), std::string::npos);
  EXPECT_TRUE(page.starts_with("<!doctype html><meta charset=\"utf-8\"><title>VELLUMAR</title>"));
  EXPECT_TRUE(page.ends_with("</p></div>"));
  EXPECT_EQ(http_reply(404, ""),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\n"
            "Connection: close\r\nCache-Control: no-store\r\n\r\n");
  EXPECT_TRUE(http_reply(400, "한").starts_with("HTTP/1.1 400 Bad Request\r\n"));
  EXPECT_NE(http_reply(200, "한").find("Content-Length: 3\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vellumar::school
