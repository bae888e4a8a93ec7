#include "foundation/utilities.h"

#include <gtest/gtest.h>

#include "platform/sheets/workbook.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "platform/values/host_error.h"

namespace velmora {
namespace {

TEST(UtilitiesTest, MaxAndMin) {
  EXPECT_EQ(lMax(3, 5), 5);
  EXPECT_EQ(lMax(5, 3), 5);
  EXPECT_EQ(lMax(4, 4), 4);
  EXPECT_EQ(lMin(3, 5), 3);
  EXPECT_EQ(lMin(-2, -7), -7);
  EXPECT_EQ(lMin(4, 4), 4);
}

TEST(UtilitiesTest, AlphaNumOnly) {
  EXPECT_EQ(sAlphaNumOnly("12-34 ab"), "1234AB");
  EXPECT_EQ(sAlphaNumOnly("DE44 5001 0517"), "DE4450010517");
  EXPECT_EQ(sAlphaNumOnly("Müller"), "MLLER");  // accented letters are dropped
  EXPECT_EQ(sAlphaNumOnly(""), "");
}

class ReadTextFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("foundation_read_" + std::to_string(++count_) + "_" + std::to_string(::getpid()) + ".txt"))
                           .string();
    std::ofstream(path, std::ios::binary) << bytes;
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const auto& p : paths_) std::remove(p.c_str());
  }

 private:
  int count_ = 0;
  std::vector<std::string> paths_;
};

TEST_F(ReadTextFileTest, DecodesByByteOrderMark) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string text;
  };
  const Case kCases[] = {
      {"UTF-16 big-endian", std::string("\xFE\xFF\x00\x41\x00\x62", 6), "Ab"},
      {"UTF-16 little-endian", std::string("\xFF\xFE\x41\x00\x62\x00", 6), "Ab"},
      {"UTF-16 with a non-ASCII letter", std::string("\xFF\xFE\xFC\x00", 4), "\xC3\xBC"},
      {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"UTF-8 loses its mark", "\xEF\xBB\xBFM\xC3\xBCller", "M\xC3\xBCller"},
      {"no mark is Windows-1252", "M\xFCller \x80 \x93q\x94", "M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
      {"empty file", "", ""},
  };
  for (const auto& c : kCases) {
    std::string text = "unchanged";
    ReadTextFile(Write(c.bytes), text);
    EXPECT_EQ(text, c.text) << c.label;
  }
}

TEST_F(ReadTextFileTest, FailuresReachTheCaller) {
  std::string text;
  try {
    ReadTextFile(Write(std::string("\xFE\xFF\x00\x41\x00", 5)), text);
    FAIL() << "odd UTF-16 big-endian length";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), kErrSubscriptOutOfRange);
  }
  try {
    ReadTextFile("/nonexistent/folder/statement.ofx", text);
    FAIL() << "missing file";
  } catch (const platform::HostError& e) {
    EXPECT_EQ(e.Number(), 76) << e.what();  // path not found
  }
}

TEST(UtilitiesTest, TextBlockSize) {
  struct Case {
    const char* label;
    std::string text;
    long rows;
    long columns;
  };
  const Case kCases[] = {
      {"empty", "", 0, 0},
      {"two lines", "a\tb\r\nc", 2, 2},
      {"trailing TAB is a field", "a\t", 1, 2},
      {"leading TAB is a field", "\tb", 1, 2},
      {"one character", "a", 1, 1},
      {"CR alone ends a line", "a\rb\tc\td", 2, 3},
      {"LF alone ends a line", "a\tb\nc\td\te\n", 2, 3},
      {"mixed line ends", "a\r\nb\nc\rd", 4, 1},
      {"final line end adds no line", "a\tb\r\n", 1, 2},
      {"empty line counts as a row", "a\r\n\r\nb", 3, 1},
      {"widest line wins", "a\r\nb\tc\t\td\r\ne", 3, 4},
  };
  for (const auto& c : kCases) {
    long rows = -1, columns = -1;
    GetTextBlockSize(c.text, rows, columns);
    EXPECT_EQ(rows, c.rows) << c.label;
    EXPECT_EQ(columns, c.columns) << c.label;
  }
}

TEST(UtilitiesTest, VersionHasThreeNumbers) {
  std::string version = sAppVersion();
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

TEST(UtilitiesTest, RoundHalfEvenToCents) {
  struct Case {
    double value;
    double rounded;
  };
  const Case kCases[] = {{10.004, 10.0}, {0.125, 0.12}, {0.375, 0.38}, {-0.125, -0.12}, {10.019, 10.02}, {2.5, 2.5}};
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(RoundHalfEven(c.value, 2), c.rounded) << c.value;
  EXPECT_EQ(RoundHalfEven(2.5, 0), 2);
  EXPECT_EQ(RoundHalfEven(3.5, 0), 4);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(WorksheetExistsTest, NamesCompareAsTheHostComparesSheetNames) {
  auto book = platform::Workbook::Create("Book1.xlsx", platform::SheetLimits::Modern(), 2);
  struct Case {
    const char* name;
    bool exists;
  };
  const Case kCases[] = {{"Sheet1", true}, {"sheet2", true}, {"Sheet3", false}, {"", false}};
  for (const auto& c : kCases) EXPECT_EQ(bWorksheetExists(*book, c.name), c.exists) << c.name;
  book->Close();
  EXPECT_FALSE(bWorksheetExists(*book, "Sheet1")) << "a failing lookup counts as missing";
}

}  // namespace
}  // namespace velmora
