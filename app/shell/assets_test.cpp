/*
 * Checks the path from a request URL to a served file against the fixture folder on disk. The
 * table tests compare decoded bytes and script hashes with values computed here from the raw
 * files. The serving tests then go through serve_asset and look at body, content type and policy
 * together, and the last two tests pin down content-type choice and URL-to-key mapping on their
 * own. The fixture data and the folder must match file for file, or the round-trip test fails.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "app/shell/app_config.h"
#include "app/shell/asset_table.h"
#include "app/shell/serve_asset.h"
#include "testsupport/temp_home.h"

namespace vellumar::app {
const AssetData& fixture_assets();

namespace {

namespace fs = std::filesystem;
const fs::path kFixture = fs::path(VELLUMAR_TESTDATA) / "ui";

// A SHA-256 digest is 32 bytes, which Base64 turns into 44 characters. With the 8 characters of
// 'sha256- in front and the closing quote the source is 53 long. EVP_EncodeBlock also writes a
// terminating NUL, so b64 needs at least 45 bytes; n doesn't count that NUL.
std::string sha256_source(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), n) + "'";
}

// Drops a CR only when an LF follows directly, so "a\r\nb\rc" becomes "a\nb\rc" and a lone CR
// survives.
std::string lf(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

AppContext context() { return build_context(fixture_assets()); }

AssetResponse serve(std::string_view url) {
  // Built once and shared by every call, so state kept in the context would carry over from one
  // request to the next.
  static const AppContext ctx = context();
  return serve_asset(ctx.assets, url, kAssetOrigin, ctx.policy);
}

TEST(AssetTable, EveryFixtureFileRoundTripsUnderItsKey) {
  AssetTable table(fixture_assets());
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(kFixture)) {
    if (!e.is_regular_file()) continue;
    ++files;
    // generic_string gives forward slashes on Windows too, as the table's keys have them.
    std::string key = "/" + fs::relative(e.path(), kFixture).generic_string();
    auto bytes = table.find(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(*bytes, testing::read_file(e.path())) << key;
  }
  // The loop proves that each file on disk has an entry; equal counts rule out entries without a
  // file.
  EXPECT_EQ(table.data().files.size(), files);
  // Keys match exactly: the leading slash, letter case and full extension all count, and a folder
  // is no key.
  for (std::string_view miss : {"index.html", "/INDEX.HTML", "/index.htm", "/", "", "/sub"})
    EXPECT_FALSE(table.find(miss)) << miss;
}

TEST(AssetTable, DamagedStreamsGiveNothing) {
  const AssetEntry& first = fixture_assets().files.front();
  // Without its last three bytes the stream can't reach its end, so the decoder doesn't report
  // success.
  std::vector<unsigned char> cut(first.brotli.begin(), first.brotli.end() - 3);
  EXPECT_FALSE(brotli_decode(cut, 0));
  std::vector<unsigned char> longer(first.brotli.begin(), first.brotli.end());
  // Here the stream itself decodes, but one input byte is left over, which must be refused too.
  longer.push_back(0x42);
  EXPECT_FALSE(brotli_decode(longer, 0));
  EXPECT_FALSE(brotli_decode(std::vector<unsigned char>{0xff, 0xff, 0xff}, 0));
}

TEST(AssetTable, ScriptHashesAreThoseOfTheLfForm) {
  std::string crlf = testing::read_file(kFixture / "main.js");
  // Without CR LF in the fixture the raw and the LF hash would be equal and the test would prove
  // nothing.
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);  // the fixture keeps CR LF line ends
  AssetTable table(fixture_assets());
  std::vector<std::string> scripts;
  for (const InlineHash& h : table.hashes_for("/index.html")) {
    EXPECT_EQ(h.kind, "script");
    EXPECT_EQ(h.source.size(), 53u);
    scripts.emplace_back(h.source);
  }
  // Order matters in this comparison: lf.js comes before main.js.
  std::vector<std::string> expected = {sha256_source(testing::read_file(kFixture / "lf.js")),
                                       sha256_source(lf(crlf))};
  EXPECT_EQ(scripts, expected);
  EXPECT_NE(sha256_source(crlf), expected[1]);

  auto inline_page = table.hashes_for("/inline.html");
  // Two script file hashes shared by all pages, then this page's one inline script and one inline
  // style.
  ASSERT_EQ(inline_page.size(), 4u);
  EXPECT_EQ(inline_page[2].kind, "script");
  EXPECT_EQ(inline_page[2].source, sha256_source("var x=1;"));
  EXPECT_EQ(inline_page[3].kind, "style");
  EXPECT_EQ(inline_page[3].source, sha256_source("p{color:red}"));
}

// Body, type and policy are checked separately because they can come from different names. For
// /missing.js the body is index.html and the policy is sent, yet the type stays text/javascript,
// after the requested name. A URL of another origin is answered as the start page with text/html,
// even though its path ends in main.js. A path with ".." also gets the start page instead of
// main.js.
TEST(ServeAsset, RequestsFindTheirFiles) {
  const std::string page = testing::read_file(kFixture / "index.html");
  const std::string o(kAssetOrigin);
  struct Case {
    std::string url;
    std::string file;  // fixture file whose bytes answer
    std::string type;
    bool policy;
  } cases[] = {
      {o + "/", "index.html", "text/html", true},
      {o, "index.html", "text/html", true},
      {o + "/index.html", "index.html", "text/html", true},
      {o + "/main.js?v=2#top", "main.js", "text/javascript", false},
      {o + "/style.css/", "style.css", "text/css", false},
      {o + "/%69con.svg", "icon.svg", "image/svg+xml", false},
      {o + "/board", "index.html", "text/html", true},
      {o + "/missing.js", "index.html", "text/javascript", true},
      {o + "/sub", "sub/index.html", "text/html", true},
      {o + "//sub/./index.html", "sub/index.html", "text/html", true},
      {o + "/sub\\index.html", "sub/index.html", "text/html", true},
      {o + "/inline", "inline.html", "text/html", true},
      {"https://elsewhere.example/main.js", "index.html", "text/html", true},
      {o + "/../main.js", "index.html", "text/javascript", true},
  };
  for (const Case& c : cases) {
    AssetResponse r = serve(c.url);
    EXPECT_EQ(r.status, 200) << c.url;
    EXPECT_EQ(r.body, testing::read_file(kFixture / c.file)) << c.url;
    EXPECT_EQ(r.header("Content-Type"), c.type) << c.url;
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), o) << c.url;
    EXPECT_EQ(!r.header("Content-Security-Policy").empty(), c.policy) << c.url;
  }
}

TEST(ServeAsset, ThePagePolicyCarriesTheScriptHashes) {
  AssetTable table(fixture_assets());
  auto hashes = table.hashes_for("/index.html");
  std::string expected = "default-src 'self'; script-src 'self' " + std::string(hashes[0].source) +
                         " " + std::string(hashes[1].source) +
                         "; style-src 'self'; img-src 'self' data:; connect-src ipc: " +
                         std::string(kIpcOrigin);
  EXPECT_EQ(serve(std::string(kAssetOrigin) + "/").header("Content-Security-Policy"), expected);
  // Asked twice on purpose: the shared context must give the same policy again, not one with the
  // hashes added a second time.
  EXPECT_EQ(serve(std::string(kAssetOrigin) + "/").header("Content-Security-Policy"), expected);
  std::string inline_policy = serve(std::string(kAssetOrigin) + "/inline.html").header("Content-Security-Policy");
  auto own = table.hashes_for("/inline.html");
  EXPECT_NE(inline_policy.find(std::string(own[2].source) + "; style-src 'self' " + std::string(own[3].source)),
            std::string::npos)
      << inline_policy;
}

// With no files at all even the fallback page is missing, so this is the one case here that
// expects status 500. The message names the key without its leading slash.
TEST(ServeAsset, WithoutAPageTheRequestFails) {
  static const AssetData empty{};
  AssetTable table(empty);
  AssetResponse r = serve_asset(table, std::string(kAssetOrigin) + "/x.js", kAssetOrigin, "");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "asset not found: x.js");
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kAssetOrigin);
}

// A known extension such as .txt or .mjs wins over the bytes, while .ico, .bin, unknown and
// missing extensions give way to recognised content. A dot in a folder name, as in /d.x/file,
// isn't an extension.
TEST(ContentType, ByExtensionThenByContent) {
  const std::string png = "\x89PNG\r\n\x1a\nrest";
  struct Case {
    std::string key, bytes, type;
  } cases[] = {
      {"/a.CSS", "x", "text/css"},       {"/a.less", "", "text/css"},
      {"/a.csv", "", "text/csv"},        {"/a.mjs", "<html>", "text/javascript"},
      {"/a.json", "", "application/json"}, {"/a.jsonld", "", "application/ld+json"},
      {"/a.txt", png, "text/plain"},     {"/a.svg", "", "image/svg+xml"},
      {"/a.ico", std::string("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
      {"/a.ico", "plain", "image/vnd.microsoft.icon"},
      {"/a.ico", png, "image/png"},      {"/a.rtf", "", "application/rtf"},
      {"/a.mp4", "", "video/mp4"},       {"/a.bin", "", "application/octet-stream"},
      {"/a.bin", png, "image/png"},      {"/noext", "", "application/octet-stream"},
      {"/noext", "  <!DOCTYPE html><p>", "text/html"}, {"/a.weird", "", "text/html"},
      {"/a.weird", "%PDF-1.4", "application/pdf"}, {"/d.x/file", "", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.key, c.bytes), c.type) << c.key;
}

// Empty and "." segments vanish, but ".." is kept, so /a/../b isn't shortened to /b. An incomplete
// escape like %2 stays as text, and a byte that isn't UTF-8 becomes U+FFFD.
TEST(AssetKey, PathsBecomeKeys) {
  const std::string o(kAssetOrigin);
  struct Case {
    std::string url, key;
  } cases[] = {
      {o, "/index.html"}, {o + "/", "/index.html"}, {o + "/a//b/./c/", "/a/b/c"},
      {o + "/a/../b", "/a/../b"}, {o + "/%ED%95%9C.js", "/한.js"}, {o + "/%ff", "/\xef\xbf\xbd"},
      {o + "/a%2", "/a%2"}, {o + "?q=1", "/index.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_key_of(c.url, kAssetOrigin), c.key) << c.url;
}

}  // namespace
}  // namespace vellumar::app
