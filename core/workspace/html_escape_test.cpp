/*
 * Runs html_escape over a table of texts, among them an entity that gets escaped once more, and
 * Korean letters, apostrophes and a newline that stay as they are.
 */
#include "core/workspace/html_escape.h"

#include <gtest/gtest.h>

namespace vellumar::workspace {
namespace {

TEST(HtmlEscape, EntitiesInOrderAndOtherBytesKept) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {R"(<a href="x">&</a>)", "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"},
      {"a<b & c>d", "a&lt;b &amp; c&gt;d"},
      {"\"말\" 'x'", "&quot;말&quot; 'x'"},
      {"&lt;", "&amp;lt;"},
      {"", ""},
      {"줄\n바꿈", "줄\n바꿈"},
  };
  for (const Case& c : cases) EXPECT_EQ(html_escape(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vellumar::workspace
