/*
 * Runs the reference list against a real temporary data folder and checks both the returned values
 * and the bytes left on disk. Many tests write a hand-made "refs.json" first, then call the public
 * functions and load the file again to see what was saved. Tests that must not have built-in
 * entries added list their ids under "seeded" or avoid list_refs. The upload tests also check the
 * copies in the forms folder, including a run with many threads at once.
 */
#include "core/workspace/refs.h"

#include <set>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testsupport/regex_matcher.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RefsTest : public testing::TempHomeTest {
 protected:
  fs::path file() const { return data() / "refs.json"; }
  // Keeps the order of the entries, so comparing two results also checks the sorting.
  std::vector<std::string> ids(const std::vector<Ref>& refs) {
    std::vector<std::string> out;
    for (const Ref& r : refs) out.push_back(r.id);
    return out;
  }
  // Needs the data folder to exist, since the directory iterator throws otherwise; the tests write
  // the list before calling it.
  std::vector<fs::path> bad_files() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(data()))
      if (e.path().filename().string().starts_with("refs.json.bad-")) out.push_back(e.path());
    return out;
  }
};

TEST_F(RefsTest, MissingFileIsSeededWithTheBuiltInEntries) {
  auto refs = list_refs(data());
  // The order matches as well, because the built-in entries offered are all materials and the
  // stable sort leaves them as they are.
  EXPECT_EQ(ids(refs), ids(default_refs().items));
  ASSERT_FALSE(refs.empty());
  for (const Ref& r : refs) {
    EXPECT_EQ(r.id.rfind("default-", 0), 0u);
    EXPECT_EQ(r.url.find("_TEMPLATE_ID"), std::string::npos);
  }
  auto stored = load_refs(data());
  ASSERT_TRUE(stored);
  // The file has to exist after a mere listing: seeding saves the default list even though
  // seed_builtins finds nothing to add to it.
  EXPECT_EQ(stored->seeded, ids(default_refs().items));

  // Pretty-printed, two spaces, keys in their fixed order, final newline.
  std::string text = read_file(file());
  EXPECT_TRUE(text.starts_with("{\n  \"items\": [\n    {\n      \"id\": "));
  EXPECT_TRUE(text.ends_with("}\n"));
  EXPECT_LT(text.find("\"items\""), text.find("\"seeded\""));
  EXPECT_LT(text.find("\"group\""), text.find("\"name\""));
  EXPECT_LT(text.find("\"note\""), text.find("\"kind\""));
}

TEST_F(RefsTest, RemovedBuiltInEntryDoesNotComeBack) {
  // Creates the file with the built-in entries, which the next line loads without a check.
  list_refs(data());
  Store store = *load_refs(data());
  std::string removed = store.items.front().id;
  store.items.erase(store.items.begin());
  ASSERT_TRUE(save_refs(data(), store));
  auto refs = list_refs(data());
  for (const Ref& r : refs) EXPECT_NE(r.id, removed);
  // The removed id is still in "seeded", and that is what keeps list_refs from adding the entry
  // again.
  EXPECT_EQ(load_refs(data())->seeded, ids(default_refs().items));
}

TEST_F(RefsTest, UnseededBuiltInIsNotAddedTwiceForTheSameAddress) {
  Ref first = default_refs().items.front();
  // The entry has an id of its own and nothing is marked as offered, so only the address can show
  // that the built-in one is already there.
  write_file(file(), R"({"items":[{"id":"mine","name":"내 것","url":")" + first.url +
                         R"("}],"seeded":[]})");
  auto refs = list_refs(data());
  int same_url = 0;
  for (const Ref& r : refs) same_url += r.url == first.url;
  EXPECT_EQ(same_url, 1);
  // Built-in entries are appended, and the sort keeps file order within a group, so the teacher's
  // entry stays first.
  EXPECT_EQ(refs.front().id, "mine");
  EXPECT_EQ(refs.front().group, "자료");  // missing group reads as materials
  // The skipped built-in is marked as offered too, not only the ones that were added.
  EXPECT_EQ(load_refs(data())->seeded, ids(default_refs().items));
}

TEST_F(RefsTest, ReadingRulesOfTheFile) {
  // A byte-order mark is dropped and unknown keys are ignored.
  write_file(file(), "\xEF\xBB\xBF{\"items\":[{\"id\":\"a\",\"group\":\"양식\",\"x\":1}],"
                     "\"seeded\":[\"default-1\"],\"other\":true}");
  auto store = load_refs(data());
  ASSERT_TRUE(store);
  ASSERT_EQ(store->items.size(), 1u);
  EXPECT_EQ(store->items[0].group, "양식");
  EXPECT_EQ(store->items[0].name, "");

  // Wrong types for either list, a root that is no object and text that is no JSON each refuse the
  // whole file, unlike a single bad entry.
  for (const char* bad : {R"({"items":{}})", R"({"seeded":{}})", R"([])", "not json"}) {
    write_file(file(), bad);
    EXPECT_FALSE(load_refs(data())) << bad;
  }
}

// One entry that does not read costs only itself: the others are listed, the file stays as it
// is while only read, and the next write keeps it whole beside the new one.
TEST_F(RefsTest, OneBadEntryCostsOnlyItself) {
  std::string good;
  for (int i = 1; i <= 45; ++i)
    good += fmt::format(R"({{"id":"t{}","group":"자료","name":"자료 {}","url":"https://school.example.kr/{}"}},)", i, i, i);
  // With these ids marked as offered, list_refs has nothing to add and so no reason to write the
  // file.
  const std::string seeded = R"("default-1","default-2","default-3","default-4")";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a member of the wrong type",
       "{\"items\":[" + good + R"({"id":"bad","name":5}],"seeded":[)" + seeded + "]}"},
      {"an entry that is no object", "{\"items\":[" + good + R"("bad"],"seeded":[)" + seeded + "]}"},
      {"a seeded id that is no text",
       "{\"items\":[" + good.substr(0, good.size() - 1) + R"(],"seeded":[)" + seeded + ",7]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty folder, so the copy counted below is its own.
    fs::remove_all(data());
    write_file(file(), c.text);
    auto listed = list_refs(data());
    EXPECT_EQ(listed.size(), 45u);
    // Byte for byte the same: listing leaves out the bad part but does not write the file back
    // without it.
    EXPECT_EQ(read_file(file()), c.text);
    EXPECT_TRUE(bad_files().empty());

    // The first write is what sets the old file aside, since parse_store marks it as not read
    // whole.
    ASSERT_TRUE(put_ref(data(), std::nullopt, "자료", "새 자료", "https://school.example.kr/new", ""));
    EXPECT_EQ(list_refs(data()).size(), 46u);
    auto bad = bad_files();
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(read_file(bad[0]), c.text);
  }
}

TEST_F(RefsTest, DamagedFileIsKeptBesideTheNewOne) {
  // Cut off in the middle of an entry, so no part of it can be read as JSON.
  const std::string damaged = "{\"items\": [ {\"id\": \"teacher-own\", ";
  write_file(file(), damaged);
  auto refs = list_refs(data());
  // An unreadable list is treated like a missing one: the defaults are written, and the old text
  // moves aside first.
  EXPECT_EQ(ids(refs), ids(default_refs().items));
  auto bad = bad_files();
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_THAT(bad[0].filename().string(), vellumar::testing::FullyMatchesRegex(R"(refs\.json\.bad-[0-9]{8}-[0-9]{6})"));
  EXPECT_EQ(read_file(bad[0]), damaged);
  EXPECT_TRUE(load_refs(data()));

  // A readable file is simply replaced, nothing set aside.
  ASSERT_TRUE(put_ref(data(), std::nullopt, "자료", "학교 누리집", "https://school.example.kr", ""));
  EXPECT_EQ(bad_files().size(), 1u);

  // A second damage on the same second does not overwrite the first copy.
  write_file(file(), "[]");
  ASSERT_TRUE(put_ref(data(), std::nullopt, "자료", "둘째", "https://school.example.kr/2", ""));
  EXPECT_EQ(bad_files().size(), 2u);
}

TEST_F(RefsTest, PutRefRefusals) {
  // The file must exist, or the address would be refused as a missing place before the executable
  // test. The capital letters check that the test ignores case.
  write_file(root() / "run.EXE", "x");
  const std::string where = "https:// 로 시작하는 주소나 이 PC 에 있는 파일·폴더 자리를 적어 주세요";
  struct Case { std::string group, name, url, message; } cases[] = {
      {"자료", "   ", "https://a.example.kr", "이름을 적어 주세요"},
      {"기타", "이름", "https://a.example.kr", "칸은 자료·양식 중 하나입니다"},
      {"자료", "이름", (root() / "nowhere.pdf").string(), where},
      {"자료", "이름", "http://a b", where},
      {"자료", "이름", (root() / "run.EXE").string(), "실행 파일은 적지 않습니다"},
  };
  for (const Case& c : cases) {
    auto r = put_ref(data(), std::nullopt, c.group, c.name, c.url, "");
    ASSERT_FALSE(r) << c.url;
    EXPECT_EQ(r.error(), c.message);
  }
  // The values are checked before the lock and the load, so a refused entry does not even create
  // the list.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(RefsTest, PutRefStoresTrimmedValuesAndChangesById) {
  write_file(root() / "가정통신문.hwp", "x");
  // Blanks outside the quotes: they have to be trimmed before the quotes can be seen and taken
  // off.
  std::string quoted = "  \"" + (root() / "가정통신문.hwp").string() + "\"  ";
  auto added = put_ref(data(), std::nullopt, "양식", std::string(85, 'n'), quoted, "  메모  ");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->url, (root() / "가정통신문.hwp").string());
  // Cut from 85 characters to the limit of 80 rather than refused.
  EXPECT_EQ(added->name, std::string(80, 'n'));
  EXPECT_EQ(added->note, "메모");
  EXPECT_EQ(added->kind, "한글");
  EXPECT_THAT(added->id, vellumar::testing::FullyMatchesRegex("[0-9]{17}"));

  // Two entries in the same millisecond still get distinct ids.
  auto second = put_ref(data(), std::nullopt, "자료", "둘", "https://b.example.kr", "");
  ASSERT_TRUE(second);
  EXPECT_NE(second->id, added->id);

  // An id that is not stored adds a new entry under a new id.
  auto unknown = put_ref(data(), std::string("no-such-id"), "자료", "셋째", "https://d.example.kr", "");
  ASSERT_TRUE(unknown);
  EXPECT_NE(unknown->id, "no-such-id");
  auto dropped = *load_refs(data());
  // Takes out the entry just added, the last in the list, so that the count of two below holds.
  dropped.items.pop_back();
  ASSERT_TRUE(save_refs(data(), dropped));

  auto changed = put_ref(data(), added->id, "자료", "새 이름", "https://docs.google.com/document/d/1", "");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->id, added->id);
  EXPECT_EQ(changed->kind, "구글 문서");
  auto store = load_refs(data());
  ASSERT_EQ(store->items.size(), 2u);
  // The changed entry is still first: a change replaces it in place and does not move it to the
  // end.
  EXPECT_EQ(store->items[0].name, "새 이름");

  // Characters, not bytes, are counted.
  std::string long_korean;
  // Each of these characters takes three bytes in UTF-8, so 301 of them are cut to 300, or 900
  // bytes; a limit in bytes would keep only 100.
  for (int i = 0; i < 301; ++i) long_korean += "가";
  auto korean = put_ref(data(), std::nullopt, "자료", "셋", "https://c.example.kr", long_korean);
  ASSERT_TRUE(korean);
  EXPECT_EQ(korean->note.size(), 300u * 3);
}

TEST_F(RefsTest, ListingSortsByGroupAndRecomputesKinds) {
  // The entries stand in the order form, unknown group, material, so that the sort has to move
  // them. The stored kind of the first is out of date on purpose.
  write_file(file(), R"({"items":[
    {"id":"f","group":"양식","name":"f","url":"https://padlet.com/x","kind":"옛 값"},
    {"id":"o","group":"기타","name":"o","url":"https://www.youtube.com/watch?v=1"},
    {"id":"m","group":"자료","name":"m","url":"https://forms.gle/abc"}],
    "seeded":["default-1","default-2","default-3","default-4"]})");
  auto refs = list_refs(data());
  EXPECT_EQ(ids(refs), (std::vector<std::string>{"m", "f", "o"}));
  EXPECT_EQ(refs[0].kind, "구글 설문");
  EXPECT_EQ(refs[1].kind, "패들렛");
  EXPECT_EQ(refs[2].kind, "유튜브");
}

TEST_F(RefsTest, KindsOfAddresses) {
  // A real folder with a file's extension shows that the disk is asked before the extension.
  fs::create_directories(root() / "folder.pdf");
  struct Case { std::string url, kind; } cases[] = {
      {"https://docs.google.com/spreadsheets/d/1/copy", "구글 시트"},
      {"HTTPS://DOCS.GOOGLE.COM/presentation/d/1", "구글 슬라이드"},
      {"https://docs.google.com/document/d/1", "구글 문서"},
      {"https://docs.google.com/forms/d/1", "구글 설문"},
      {"https://forms.gle/x", "구글 설문"},
      {"https://drive.google.com/drive/folders/1", "구글 드라이브"},
      {"https://ko.padlet.com/t/1", "패들렛"},
      {"https://www.canva.com/design/1", "캔바"},
      {"https://youtu.be/abc", "유튜브"},
      {"https://m.youtube.com/watch?v=1", "유튜브"},
      {"https://notyoutube.com/", "홈페이지"},
      {"http://school.example.kr/docs.google.com/spreadsheets", "홈페이지"},
      {(root() / "folder.pdf").string(), "폴더"},
      {"C:/자료/계획.HWPX", "한글"}, {"a.csv", "엑셀"}, {"a.doc", "워드"},
      {"a.pptx", "파워포인트"}, {"a.pdf", "PDF"}, {"a.JPEG", "그림"}, {"a.gif", "그림"},
      {"a.zip", "파일"}, {"noext", "파일"},
  };
  for (const Case& c : cases) EXPECT_EQ(ref_kind(c.url), c.kind) << c.url;
}

TEST(RefsTextTest, WebAddressesAndExecutables) {
  // The blanks are trimmed before the check, while a space inside the address refuses it.
  EXPECT_TRUE(is_web_address(" https://a.kr "));
  EXPECT_TRUE(is_web_address("HTTP://abc.kr"));
  EXPECT_FALSE(is_web_address("http://a.k"));  // ten bytes is not enough
  EXPECT_FALSE(is_web_address("https://a b.kr"));
  // The literal is split because a hex escape takes in all hex digits after it, and the 'b' would
  // become part of "\x80".
  EXPECT_FALSE(is_web_address("https://a\xE3\x80\x80" "b.kr"));  // ideographic space
  EXPECT_FALSE(is_web_address("ftp://server.kr/x"));
  for (const char* p : {"a.exe", "b.BAT", "c.cmd", "d.com", "e.ps1", "f.vbs", "g.vbe", "h.js",
                        "i.jse", "j.wsf", "k.msi", "l.scr", "m.LNK", "n.hta"})
    EXPECT_TRUE(is_executable_path(p)) << p;
  // No dot at all, a harmless last extension after ".exe", and ".json", which only begins like
  // ".js".
  for (const char* p : {"a.hwp", "exe", "a.exe.txt", "a.json"})
    EXPECT_FALSE(is_executable_path(p)) << p;
}

TEST_F(RefsTest, CheckBeforeOpening) {
  write_file(root() / "tool.cmd", "x");
  write_file(root() / "plan.pdf", "x");
  // The returned address is the trimmed one, so the caller opens exactly what was checked.
  EXPECT_EQ(check_ref_openable("  https://a.example.kr ").value(), "https://a.example.kr");
  EXPECT_EQ(check_ref_openable((root() / "plan.pdf").string()).value(), (root() / "plan.pdf").string());
  EXPECT_EQ(check_ref_openable((root() / "gone.pdf").string()).error(),
            "그 자리에 파일이 없습니다(옮겼거나 지웠을 수 있습니다)");
  EXPECT_EQ(check_ref_openable((root() / "tool.cmd").string()).error(), "실행 파일은 열지 않습니다");
}

TEST_F(RefsTest, UploadCopiesIntoTheFormsFolderWithoutClobbering) {
  write_file(root() / "a" / "report.hwp", "first");
  write_file(root() / "b" / "report.hwp", "second");
  write_file(root() / ".env", "dot");
  // A name of blanks counts as none, and the file's stem is shown instead.
  auto one = upload_ref_file(data(), root() / "a" / "report.hwp", " ", "메모");
  auto two = upload_ref_file(data(), root() / "b" / "report.hwp", "주간 보고", "");
  auto three = upload_ref_file(data(), root() / "b" / "report.hwp", "", "");
  auto dot = upload_ref_file(data(), root() / ".env", "", "");
  ASSERT_TRUE(one && two && three && dot);
  EXPECT_EQ(one->url, (data() / "양식" / "report.hwp").string());
  EXPECT_EQ(one->name, "report");
  EXPECT_EQ(one->group, "양식");
  EXPECT_EQ(one->note, "메모");
  EXPECT_EQ(two->url, (data() / "양식" / "report(2).hwp").string());
  EXPECT_EQ(two->name, "주간 보고");
  EXPECT_EQ(three->url, (data() / "양식" / "report(3).hwp").string());
  // The leading dot does not start an extension, so the whole name is the stem.
  EXPECT_EQ(dot->name, ".env");
  EXPECT_EQ(read_file(data() / "양식" / "report.hwp"), "first");
  EXPECT_EQ(read_file(data() / "양식" / "report(2).hwp"), "second");
  // Four uploads and no built-in entries: put_ref starts a missing list empty, and nothing here
  // calls list_refs.
  EXPECT_EQ(load_refs(data())->items.size(), 4u);
}

// Uploads of one name at once (separate threads, as drops on the forms area run): each keeps
// its own copy under the first free name and its own entry.
TEST_F(RefsTest, UploadsOfOneNameAtOnceEachKeepTheirCopy) {
  constexpr int kUploads = 20;
  for (int i = 0; i < kUploads; ++i) write_file(root() / fmt::format("u{}", i) / "양식.hwpx", fmt::format("form {}", i));
  // Sized before the threads start: each writes only its own element, so no lock is needed and
  // nothing moves.
  std::vector<Result<Ref>> added(kUploads);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kUploads; ++i)
      threads.emplace_back([&, i] {
        added[i] = upload_ref_file(data(), root() / fmt::format("u{}", i) / "양식.hwpx", "", "");
      });
    // All threads are joined before the results are read.
    for (auto& t : threads) t.join();
  }
  std::set<std::string> urls;
  for (int i = 0; i < kUploads; ++i) {
    ASSERT_TRUE(added[i]) << added[i].error();
    EXPECT_EQ(read_file(added[i]->url), fmt::format("form {}", i));
    // A set, so two uploads that ended at one path would show as a missing name in the comparison
    // below.
    urls.insert(added[i]->url);
  }
  std::set<std::string> want;
  want.insert((data() / "양식" / "양식.hwpx").string());
  for (int n = 2; n <= kUploads; ++n) want.insert((data() / "양식" / fmt::format("양식({}).hwpx", n)).string());
  EXPECT_EQ(urls, want);
  // Exactly as many files as uploads also means that no temporary copy was left behind.
  EXPECT_EQ(testing::names_in(data() / "양식").size(), std::size_t{kUploads});
  // An update lost between two threads would leave fewer entries; the list's lock around load and
  // write prevents that.
  EXPECT_EQ(load_refs(data())->items.size(), std::size_t{kUploads});
}

// A name at the file system's limit still uploads a second time: it is shortened before its
// extension to make room for the counter.
TEST_F(RefsTest, LongNamesMakeRoomForTheCounterBeforeTheExtension) {
  // Grows by three bytes a step and stops at 249, so the full name has 254 bytes. Adding "(2)"
  // makes 257, which no longer fits in 255.
  std::string stem;
  while (stem.size() + 3 <= 250) stem += "가";
  const std::string name = stem + ".hwpx";
  ASSERT_LE(name.size(), 255u);
  write_file(root() / "a" / name, "first");
  write_file(root() / "b" / name, "second");
  auto one = upload_ref_file(data(), root() / "a" / name, "", "");
  auto two = upload_ref_file(data(), root() / "b" / name, "", "");
  ASSERT_TRUE(one) << one.error();
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ(fs::path(one->url).filename().string(), name);
  const std::string second = fs::path(two->url).filename().string();
  EXPECT_TRUE(second.ends_with("(2).hwpx")) << second;
  EXPECT_LE(second.size(), 255u);
  // The last 8 bytes are "(2).hwpx"; what comes before them must be the start of the original
  // stem.
  EXPECT_TRUE(stem.starts_with(second.substr(0, second.size() - 8))) << second;
  EXPECT_EQ(read_file(two->url), "second");
}

TEST_F(RefsTest, UploadRefusals) {
  fs::path exact = root() / "exact.pdf", over = root() / "over.pdf";
  write_file(exact, "");
  write_file(over, "");
  // Sets the size without writing 50 MB of content. One file is exactly at the limit and the other
  // one byte over it, to pin down which side is refused.
  fs::resize_file(exact, kMaxRefUploadBytes);
  fs::resize_file(over, kMaxRefUploadBytes + 1);
  write_file(root() / "setup.msi", "x");
  fs::create_directories(root() / "dir");

  EXPECT_EQ(upload_ref_file(data(), over, "", "").error(),
            "50MB 보다 큰 파일은 올리지 않습니다(구글 드라이브 링크를 적어 주세요)");
  EXPECT_EQ(upload_ref_file(data(), root() / "setup.msi", "", "").error(), "실행 파일은 올리지 않습니다");
  EXPECT_EQ(upload_ref_file(data(), root() / "dir", "", "").error(), "파일을 골라 주세요");
  EXPECT_EQ(upload_ref_file(data(), root() / "missing.pdf", "", "").error(), "파일을 찾지 못했습니다");
  EXPECT_EQ(upload_ref_file(data(), "", "", "").error(), "파일을 찾지 못했습니다");
  // The size is checked before the copy starts, so nothing reaches the forms folder.
  EXPECT_FALSE(fs::exists(data() / "양식" / "over.pdf"));
  auto ok = upload_ref_file(data(), exact, "", "");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(fs::file_size(ok->url), kMaxRefUploadBytes);
}

}  // namespace
}  // namespace vellumar::workspace
