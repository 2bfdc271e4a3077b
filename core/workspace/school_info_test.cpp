#include "core/workspace/school_info.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/workspace/office_sites.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using ::testing::ElementsAre;

const fs::path kGolden = fs::path(VELLUMAR_TESTDATA) / "school_info";

std::string crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class SchoolInfoTest : public testing::TempHomeTest {
 protected:
  fs::path kit() const { return root() / "학교 자료"; }
  fs::path doc() const { return kit() / "00 업무 세션" / "공통" / "학교 기본 정보.md"; }
  Me teacher() const {
    Me me;
    me.name = "김 선생\t하나";
    me.position = "교사";
    me.duties = {"정보|보안", "학년부장"};
    me.kit_root = kit().string();
    return me;
  }
  School school() const {
    School s;
    s.name = "한빛초등학교";
    s.address = "전라남도 무안군 삼향읍 한빛로 1";
    s.office = "전라남도교육청";
    s.code = "8490000";
    s.tel = "061-000-0000";
    s.homepage = "https://hanbit.example.kr";
    s.classes = {3, 3, 2, 2};
    s.classes_year = 2025;
    return s;
  }
  void lay_kit(const std::string& text) {
    write_file(doc(), text);
    write_file(kit() / "00 업무 세션" / "공통" / "키트 판.txt", "kit 1");
  }
};

TEST_F(SchoolInfoTest, FillsTheTemplateAsTheGoldenFileShows) {
  for (bool windows_lines : {false, true}) {
    SCOPED_TRACE(windows_lines ? "CRLF" : "LF");
    std::string tmpl = read_file(kGolden / "template.md");
    std::string golden = read_file(kGolden / "filled.md");
    ASSERT_FALSE(tmpl.empty());
    if (windows_lines) tmpl = crlf(tmpl), golden = crlf(golden);
    lay_kit(tmpl);
    auto filled = school_info_write(teacher(), school());
    ASSERT_TRUE(filled) << filled.error();
    EXPECT_THAT(*filled, ElementsAre("이름", "맡은 업무", "학교 이름 (병설·분교장 포함)", "주소",
                                     "상급 기관 (시도교육청·교육지원청)", "학교코드",
                                     "전화 (교무실·행정실·FAX)", "학급 수(학년별)",
                                     "나이스에서 채울 칸 안내"));
    EXPECT_EQ(read_file(doc()), golden);

    // A second run finds nothing left to fill and leaves the file as it is.
    auto again = school_info_write(teacher(), school());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(read_file(doc()), golden);
  }
}

TEST_F(SchoolInfoTest, FillTableRules) {
  const std::string text =
      "| 이름 |  |  |\n"
      "| 이름 | 박 | 선생님 |\n"
      "  | 직위 |\t|   |\r\n"
      "| 맡은 업무 |  | x | y |\n"
      "| 없는 항목 |  |  |\n"
      "| 학교코드 |  |  |";
  auto r = fill_md_table(text, {{"이름", "가|나"}, {"직위", "교감\r\n선생"}, {"맡은 업무", "x"},
                                {"학교코드", "  "}}, "출처");
  EXPECT_EQ(r.text,
            "| 이름 | 가/나 | 출처 |\n"
            "| 이름 | 박 | 선생님 |\n"
            "| 직위 | 교감  선생 | 출처 |\r\n"
            "| 맡은 업무 |  | x | y |\n"
            "| 없는 항목 |  |  |\n"
            "| 학교코드 |  |  |");
  EXPECT_THAT(r.filled, ElementsAre("이름", "직위"));
}

TEST_F(SchoolInfoTest, NothingIsWrittenWithoutAKitDocument) {
  Me me = teacher();
  me.kit_root = "  ";
  EXPECT_TRUE(school_info_write(me, school())->empty());
  // No document: nothing is made.
  EXPECT_TRUE(school_info_write(teacher(), school())->empty());
  EXPECT_FALSE(fs::exists(doc()));
  // Someone else's work-session folder is left alone.
  write_file(doc(), "| 이름 |  |  |\n");
  EXPECT_TRUE(school_info_write(teacher(), school())->empty());
  EXPECT_EQ(read_file(doc()), "| 이름 |  |  |\n");
}

TEST_F(SchoolInfoTest, WithoutSchoolOrChangeLog) {
  lay_kit("| 이름 |  |  |\n| 학교 이름 (병설·분교장 포함) |  |  |");
  auto filled = school_info_write(teacher(), std::nullopt);
  ASSERT_TRUE(filled);
  EXPECT_THAT(*filled, ElementsAre("이름", "나이스에서 채울 칸 안내"));
  std::string text = read_file(doc());
  EXPECT_TRUE(text.starts_with("| 이름 | 김 선생 하나 | VELLUMAR 첫 실행 |\n"
                               "| 학교 이름 (병설·분교장 포함) |  |  |\n## 나이스에서 채울 칸\n\n"));
  EXPECT_TRUE(text.ends_with("교육계획서 파일에서 찾는다.\n\n"));
}

TEST_F(SchoolInfoTest, TelephoneAndOfficeJoinOnlyWhatIsThere) {
  School s = school();
  s.fax = "061-000-0001";
  s.district = "무안교육지원청";
  s.code = "";
  lay_kit("| 전화 (교무실·행정실·FAX) |  |  |\n| 상급 기관 (시도교육청·교육지원청) |  |  |\n"
          "| 학교코드 |  |  |\n");
  ASSERT_TRUE(school_info_write(teacher(), s));
  std::string text = read_file(doc());
  EXPECT_THAT(text, ::testing::HasSubstr(
                        "| 전화 (교무실·행정실·FAX) | 대표 061-000-0000 · FAX 061-000-0001 | 나이스 교육정보 개방 포털 |\n"
                        "| 상급 기관 (시도교육청·교육지원청) | 전라남도교육청 · 무안교육지원청 | 나이스 교육정보 개방 포털 |\n"
                        "| 학교코드 |  |  |\n"));
}

TEST_F(SchoolInfoTest, FailedWriteIsReportedAndTheDocumentKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  lay_kit("| 이름 |  |  |\n");
  fs::permissions(doc().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  auto r = school_info_write(teacher(), std::nullopt);
  fs::permissions(doc().parent_path(), fs::perms::owner_all);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  EXPECT_EQ(read_file(doc()), "| 이름 |  |  |\n");
}

TEST(OfficeSitesTest, OnlyConfirmedOfficesGiveAddresses) {
  auto sites = office_sites("Q10");
  ASSERT_EQ(sites.size(), 5u);
  EXPECT_EQ(sites[0].first, "{나이스 주소}");
  EXPECT_EQ(sites[1].first, "{업무포털 주소}");
  EXPECT_EQ(sites[2].first, "{K에듀파인 주소}");
  EXPECT_EQ(sites[3].first, "{나이스 업무지원 주소}");
  EXPECT_EQ(sites[4].first, "{교육청 누리집}");
  for (const auto& [label, url] : sites) EXPECT_TRUE(url.starts_with("https://")) << label;
  EXPECT_TRUE(office_sites("B10").empty());
  EXPECT_TRUE(office_sites("L10").empty());
  EXPECT_TRUE(office_sites("").empty());
  EXPECT_FALSE(office_site_entry("x", nlohmann::json(3)));
  EXPECT_EQ(office_site_entry("x", nlohmann::json("https://a.kr"))->first, "{x}");

  // The table holds the seventeen offices from B10 to T10, without L10 and O10.
  auto table = nlohmann::json::parse(office_table_json());
  std::vector<std::string> codes;
  for (const auto& [code, office] : table["offices"].items()) {
    codes.push_back(code);
    EXPECT_TRUE(office["names"].is_array() && !office["names"].empty()) << code;
    EXPECT_EQ(office["checked"].get<bool>(), !office["urls"].empty()) << code;
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"B10", "C10", "D10", "E10", "F10", "G10", "H10", "I10", "J10",
                                             "K10", "M10", "N10", "P10", "Q10", "R10", "S10", "T10"}));
  EXPECT_TRUE(table.contains("_"));
}

}  // namespace
}  // namespace vellumar::workspace
