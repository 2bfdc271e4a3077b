// Attachments: the pickers through their seam, pasted content saved as files, and copies of an
// agent's output files.
#include "app/workspace/attach_commands.h"

#include <latch>
#include <set>
#include <thread>

#include <fmt/format.h>

#include <gmock/gmock.h>

#include "app/workspace/chat_commands_test_support.h"
#include "core/chat/conversation.h"
#include "core/workspace/base64.h"
#include "core/workspace/text_utf8.h"
#include "platform/file_names.h"

namespace vellumar::app {
namespace {
namespace fs = std::filesystem;
namespace ws = workspace;

class AttachTest : public DailyTest {
 protected:
  fs::path paste_dir() { return chat::conversations_dir(*ws::known_dirs()) / "붙인 파일"; }
  std::vector<std::string> titles;
};

TEST_F(AttachTest, PickersTellTheirTitleAndCancelIsNoFailure) {
  pickers().files = [&](const platform::PickOptions& o) -> Result<std::vector<fs::path>> {
    titles.push_back(o.title);
    return std::vector<fs::path>{};
  };
  pickers().file = pickers().folder = [&](const platform::PickOptions& o) -> Result<std::optional<fs::path>> {
    titles.push_back(o.title);
    return std::nullopt;
  };
  EXPECT_EQ(*pick_attach_files(Json::object(), ctx), Json::array());
  EXPECT_EQ(*pick_attach_folder(Json::object(), ctx), Json(nullptr));
  EXPECT_EQ(*pick_any_file(Json::object(), ctx), Json(nullptr));
  EXPECT_EQ(titles, (std::vector<std::string>{"AI 에게 붙일 파일 고르기 (여러 개 골라도 됩니다)",
                                              "AI 에게 붙일 폴더 고르기", "AI 에게 붙일 파일 고르기"}));

  pickers().files = [](const platform::PickOptions&) -> Result<std::vector<fs::path>> {
    return std::vector<fs::path>{"/a/가.hwpx", "/b/c.pdf"};
  };
  pickers().folder = [](const platform::PickOptions&) -> Result<std::optional<fs::path>> {
    return fail("dialog failed (0x80004005)");
  };
  EXPECT_EQ(pick_attach_files(Json::object(), ctx)->dump(), R"(["/a/가.hwpx","/b/c.pdf"])");
  EXPECT_EQ(pick_attach_folder(Json::object(), ctx).error(), "dialog failed (0x80004005)");
}

TEST(PasteBase64, LenientReading) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"YWJj", "abc"},
      {"YW\nJj \r\n", "abc"},
      {"YWJj=ZGVm", "abc"},
      {"Pz8-", "??>"},
      {"Pz8+", "??>"},
      {"P_8", std::string("?\xff")},
      {"P/8", std::string("?\xff")},
      {"=YWJj", ""},
      {"YW!j", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = decode_paste_base64(c.in);
    if (c.out) {
      ASSERT_TRUE(got.has_value()) << c.in;
      EXPECT_EQ(*got, *c.out) << c.in;
    } else {
      EXPECT_EQ(got.error(), "붙인 내용을 읽지 못했습니다(base64 가 아님)") << c.in;
    }
  }
}

TEST(PasteName, UnsafeCharactersGo) {
  EXPECT_EQ(clean_paste_name("보고:서?.png"), "보고서.png");
  EXPECT_EQ(clean_paste_name(" . .. "), "붙인 파일");
  EXPECT_EQ(clean_paste_name(". . ."), "붙인 파일");
  EXPECT_EQ(clean_paste_name(" . 보고서 . .txt . "), "보고서 . .txt");
  EXPECT_EQ(clean_paste_name("../../etc/passwd"), "etcpasswd");
  EXPECT_EQ(clean_paste_name("a\x01\tb\u0085c"), "abc");
  EXPECT_EQ(clean_paste_name(std::string(100, 'x')), std::string(80, 'x'));
  // A long name is shortened before its extension, never through it.
  std::string korean;
  for (int i = 0; i < 90; ++i) korean += "가";
  EXPECT_EQ(clean_paste_name(korean + ".hwpx"), ws::truncate_chars(korean, 75) + ".hwpx");
  EXPECT_EQ(clean_paste_name(std::string(79, 'x') + " .hwpx"), std::string(75, 'x') + ".hwpx");
  EXPECT_EQ(clean_paste_name(std::string(10, 'x') + "." + std::string(90, 'e')),
            std::string(10, 'x') + "." + std::string(69, 'e'));
}

// Pastes of one name at once (the window sends each on its own thread): every one is its own
// file under its own name, none replies success for bytes that another paste overwrote.
TEST_F(AttachTest, PastesOfOneNameAtOnceEachKeepTheirOwnFile) {
  constexpr int kPastes = 16;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(paste_dir());
    std::vector<Result<Json>> replies(kPastes);
    std::latch start(kPastes);
    {
      std::vector<std::thread> threads;
      for (int i = 0; i < kPastes; ++i)
        threads.emplace_back([&, i] {
          const Json args{{"name", "same.png"}, {"data", ws::base64_encode(fmt::format("paste {}", i))}};
          start.arrive_and_wait();
          replies[i] = chat_save_paste(args, ctx);
        });
      for (auto& t : threads) t.join();
    }
    std::set<std::string> names;
    for (int i = 0; i < kPastes; ++i) {
      ASSERT_TRUE(replies[i]) << replies[i].error();
      const fs::path file = replies[i]->get<std::string>();
      names.insert(file.filename().string());
      EXPECT_EQ(testing::read_file(file), fmt::format("paste {}", i));
    }
    EXPECT_EQ(names.size(), std::size_t{kPastes});
    const auto listed = testing::names_in(paste_dir());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), names);
  }
}

TEST_F(AttachTest, PasteIsSavedUnderAStampedName) {
  Json args{{"name", "그림.png"}, {"data", "data:image/png;base64,YWJj"}};
  auto first = chat_save_paste(args, ctx);
  auto second = chat_save_paste(args, ctx);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();
  fs::path a = first->get<std::string>(), b = second->get<std::string>();
  EXPECT_EQ(a.parent_path(), paste_dir());
  EXPECT_EQ(testing::read_file(a), "abc");
  EXPECT_TRUE(a.filename().string().ends_with(" 그림.png"));
  std::string stamp = a.filename().string().substr(0, 15);
  if (b.filename().string().substr(0, 15) == stamp)  // same second
    EXPECT_EQ(b.filename().string(), stamp + "-2 그림.png");
  EXPECT_EQ(chat_save_paste(Json{{"name", "x"}, {"data", "YWJj"}}, ctx).has_value(), true);
  EXPECT_EQ(chat_save_paste(Json{{"name", "x"}, {"data", "=abc"}}, ctx).error(), "붙인 내용이 비어 있습니다");
  EXPECT_EQ(chat_save_paste(Json{{"name", "x"}, {"data", std::string(41944065, 'A')}}, ctx).error(),
            "30MB 를 넘습니다. [첨부] 로 골라 주세요");
  EXPECT_EQ(chat_save_paste(Json{{"name", "x"}, {"data", std::string(41943044, 'A')}}, ctx).error(),
            "30MB 를 넘습니다. [첨부] 로 골라 주세요");
}

// Eighty Korean letters are 240 bytes: with the stamp the name would pass the file system's
// 255 bytes, so it is cut at whole letters, and again where a counter makes the stamp longer.
TEST_F(AttachTest, LongNamesAreCutToTheFileSystemsLimit) {
  std::string korean, emoji;
  for (int i = 0; i < 80; ++i) korean += "가";
  for (int i = 0; i < 60; ++i) emoji += "\U0001F4DA";
  struct Case {
    std::string name;
    std::string whole;  // the cleaned name, kept when it fits
    std::string ext;    // what stays at the end of a cut name
    size_t letter;      // bytes of one letter of the name
  } cases[] = {
      {korean, korean, "", 3},
      {korean.substr(0, 3 * 75) + ".hwpx", korean.substr(0, 3 * 75) + ".hwpx", ".hwpx", 3},
      {emoji + ".png", emoji + ".png", ".png", 4},
      {". . .", "붙인 파일", "", 1},
  };
  fs::create_directories(paste_dir());
  const size_t limit = platform::max_name_bytes(paste_dir());
  ASSERT_LE(limit, 255u) << "a file system with longer names does not show the cut";
  for (const Case& c : cases) {
    std::set<std::string> files;
    for (int i = 0; i < 3; ++i) {
      auto saved = chat_save_paste(Json{{"name", c.name}, {"data", "YWJj"}}, ctx);
      ASSERT_TRUE(saved.has_value()) << c.name << ": " << saved.error();
      const std::string file = fs::path(saved->get<std::string>()).filename().string();
      EXPECT_EQ(testing::read_file(paste_dir() / file), "abc");
      files.insert(file);
      const size_t head = file.find(' ') + 1;  // the stamp, its counter and the space
      const std::string part = file.substr(head);
      if (head + c.whole.size() <= limit) {
        EXPECT_EQ(part, c.whole) << file;
        continue;
      }
      // The longest cut of whole letters that fits, the extension kept.
      EXPECT_LE(file.size(), limit) << file;
      EXPECT_GT(file.size() + c.letter, limit) << file;
      ASSERT_TRUE(part.ends_with(c.ext)) << file;
      const std::string cut = part.substr(0, part.size() - c.ext.size());
      EXPECT_TRUE(c.whole.starts_with(cut)) << file;
      EXPECT_EQ(cut.size() % c.letter, 0u) << file;
    }
    EXPECT_EQ(files.size(), 3u) << c.name;
  }
}

TEST_F(AttachTest, OutputsKeepCopiesTheFirstFiftyFiles) {
  fs::path out = root() / "out";
  fs::create_directories(out / "folder");
  Json paths = Json::array();
  for (int i = 0; i < 60; ++i) {
    testing::write_file(out / ("f" + std::to_string(i) + ".md"), "x");
    paths.push_back((out / ("f" + std::to_string(i) + ".md")).string());
  }
  paths[0] = (out / "folder").string();
  testing::write_file(out / "run.exe", "MZ");
  paths[1] = (out / "run.exe").string();
  paths[2] = (out / "missing.md").string();
  paths[3] = "https://example.org/a.md";
  auto n = outputs_keep(Json{{"conv", "abc-123"}, {"paths", paths}}, ctx);
  ASSERT_TRUE(n.has_value()) << n.error();
  EXPECT_EQ(*n, Json(46));
  fs::path kept = chat::conversations_dir(*ws::known_dirs()) / "abc-123" / "산출물";
  EXPECT_TRUE(fs::exists(kept / "f49.md"));
  EXPECT_FALSE(fs::exists(kept / "f50.md"));
  EXPECT_FALSE(fs::exists(kept / "run.exe"));
  for (std::string bad : {"a_b", "", "../x", "가"})
    EXPECT_EQ(outputs_keep(Json{{"conv", bad}, {"paths", Json::array()}}, ctx).error(), "대화 번호가 이상합니다");
}

}  // namespace
}  // namespace vellumar::app
