/*
 * Tests the reference helpers from reference.h. AdjustArea moves, grows, shrinks or drops an area
 * when rows, columns or a sheet are inserted or deleted. The naming helpers are QuoteSheetName,
 * ReadsAsCellReference and ColumnLetters/ColumnNumber. Each table-driven test lists its cases up
 * front and checks them in a loop, streaming the case's label or text so a failure names the row
 * that broke. Change puts every row or column change on the sheet "Cash", so the sheet argument
 * passed to AdjustArea decides whether an area is touched at all.
 */
#include "platform/formula/reference.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Kind = ReferenceAdjustment::Kind;

// Builds a change of `count` rows or columns starting at `first` on "Cash". The default band runs
// 1..0, a last before its first. The cases that keep this default expect the whole area to move
// regardless of its other extent, while the partial-shift cases pass a real band such as columns
// 2..6.
ReferenceAdjustment Change(Kind kind, int first, int count, int band_first = 1, int band_last = 0) {
  ReferenceAdjustment change;
  change.kind = kind;
  change.sheet = "Cash";
  change.first = first;
  change.count = count;
  change.band_first = band_first;
  change.band_last = band_last;
  return change;
}

// Bounds the whole-column and whole-row cases are written against: rows 1..kLastRow make a whole
// column, columns 1..kLastColumn a whole row. ClassicSheetLimits swaps in smaller ones.
constexpr int kLastRow = 1048576;
constexpr int kLastColumn = 16384;

// One table row. Areas are written {first row, first column, last row, last column}, and
// Area::Cell takes (row, column). `expected` is nullopt where the change removes the area or
// pushes it off the sheet.
struct AdjustCase {
  const char* label;
  ReferenceAdjustment change;
  Area area;
  std::optional<Area> expected;
};

TEST(AdjustAreaTest, FollowsInsertedAndDeletedRowsAndColumns) {
  const AdjustCase kCases[] = {
      // rows inserted at 10 (3 rows)
      {"insert rows: block below moves down", Change(Kind::InsertRows, 10, 3), {12, 2, 15, 4}, Area{15, 2, 18, 4}},
      {"insert rows: block starting at the row moves",
       Change(Kind::InsertRows, 10, 3),
       {10, 2, 15, 4},
       Area{13, 2, 18, 4}},
      {"insert rows: block above stays", Change(Kind::InsertRows, 10, 3), {2, 2, 9, 4}, Area{2, 2, 9, 4}},
      {"insert rows: block spanning the row grows", Change(Kind::InsertRows, 10, 3), {5, 2, 10, 4}, Area{5, 2, 13, 4}},
      {"insert rows: whole columns stay",
       Change(Kind::InsertRows, 10, 3),
       {1, 2, kLastRow, 2},
       Area{1, 2, kLastRow, 2}},
      {"insert rows: whole rows move",
       Change(Kind::InsertRows, 10, 3),
       {10, 1, 25, kLastColumn},
       Area{13, 1, 28, kLastColumn}},
      {"insert rows: bottom clipped at the last row",
       Change(Kind::InsertRows, 10, 3),
       {20, 1, kLastRow - 1, 1},
       Area{23, 1, kLastRow, 1}},
      {"insert rows: pushed off the sheet",
       Change(Kind::InsertRows, 10, 3),
       {kLastRow - 1, 1, kLastRow, 1},
       std::nullopt},
      // rows 10..12 deleted
      {"delete rows: block below moves up", Change(Kind::DeleteRows, 10, 3), {20, 1, 25, 2}, Area{17, 1, 22, 2}},
      {"delete rows: block inside is removed", Change(Kind::DeleteRows, 10, 3), {10, 1, 12, 2}, std::nullopt},
      {"delete rows: block above stays", Change(Kind::DeleteRows, 10, 3), {1, 1, 9, 2}, Area{1, 1, 9, 2}},
      {"delete rows: overlapping the top shrinks", Change(Kind::DeleteRows, 10, 3), {11, 1, 20, 2}, Area{10, 1, 17, 2}},
      {"delete rows: overlapping the bottom shrinks", Change(Kind::DeleteRows, 10, 3), {5, 1, 11, 2}, Area{5, 1, 9, 2}},
      {"delete rows: spanning shrinks", Change(Kind::DeleteRows, 10, 3), {5, 1, 20, 2}, Area{5, 1, 17, 2}},
      {"delete rows: whole columns stay",
       Change(Kind::DeleteRows, 10, 3),
       {1, 3, kLastRow, 3},
       Area{1, 3, kLastRow, 3}},
      // columns
      {"insert columns: cell right moves", Change(Kind::InsertColumns, 2, 1), Area::Cell(5, 3), Area::Cell(5, 4)},
      {"insert columns: block spanning grows", Change(Kind::InsertColumns, 2, 2), {1, 1, 5, 3}, Area{1, 1, 5, 5}},
      {"insert columns: whole rows stay",
       Change(Kind::InsertColumns, 2, 2),
       {4, 1, 6, kLastColumn},
       Area{4, 1, 6, kLastColumn}},
      {"delete columns: cell removed", Change(Kind::DeleteColumns, 3, 1), Area::Cell(5, 3), std::nullopt},
      {"delete columns: block shrinks", Change(Kind::DeleteColumns, 3, 2), {1, 2, 9, 6}, Area{1, 2, 9, 4}},
      // a partial shift moves only areas whose columns (rows) the band covers
      {"band covers the block: moves", Change(Kind::InsertRows, 5, 1, 2, 6), {8, 3, 9, 5}, Area{9, 3, 10, 5}},
      {"band misses part of the block: stays", Change(Kind::InsertRows, 5, 1, 4, 6), {8, 3, 9, 5}, Area{8, 3, 9, 5}},
      {"band beside the block: stays", Change(Kind::DeleteRows, 5, 1, 7, 9), {8, 3, 9, 5}, Area{8, 3, 9, 5}},
      {"column band covers the rows: moves", Change(Kind::InsertColumns, 2, 1, 1, 10), Area::Cell(4, 4),
       Area::Cell(4, 5)},
      {"column band misses the rows: stays", Change(Kind::DeleteColumns, 2, 1, 5, 10), Area::Cell(4, 4),
       Area::Cell(4, 4)},
  };
  // EXPECT rather than ASSERT, so every failing row is reported, each tagged with its label.
  for (const auto& c : kCases) {
    EXPECT_EQ(AdjustArea(c.area, "Cash", c.change), c.expected) << c.label;
  }
}

// Sheet names match without regard to case: "CASH" and "cash" follow changes made to "Cash", while
// an area on "Bank" is left alone. Deleting a sheet drops each area on it.
TEST(AdjustAreaTest, OtherSheetsAndSheetChanges) {
  EXPECT_EQ(AdjustArea(Area::Cell(20, 1), "Bank", Change(Kind::InsertRows, 1, 5)), Area::Cell(20, 1));
  EXPECT_EQ(AdjustArea(Area::Cell(20, 1), "CASH", Change(Kind::InsertRows, 1, 5)), Area::Cell(25, 1));
  ReferenceAdjustment remove;
  remove.kind = Kind::DeleteSheet;
  remove.sheet = "Cash";
  EXPECT_EQ(AdjustArea(Area::Cell(1, 1), "cash", remove), std::nullopt);
  EXPECT_EQ(AdjustArea(Area::Cell(1, 1), "Bank", remove), Area::Cell(1, 1));
}

TEST(AdjustAreaTest, ClassicSheetLimits) {
  ReferenceAdjustment change = Change(Kind::InsertRows, 1, 10);
  change.limits = SheetLimits::Classic();
  EXPECT_EQ(AdjustArea({65520, 1, 65536, 1}, "Cash", change), (Area{65530, 1, 65536, 1}));
  EXPECT_EQ(AdjustArea({65530, 1, 65536, 1}, "Cash", change), std::nullopt);
  EXPECT_EQ(AdjustArea({1, 1, 65536, 1}, "Cash", change), (Area{1, 1, 65536, 1}));  // whole column
}

// A name stays bare only when it reads as a plain name. Spaces, a quote (doubled inside: Bob's
// gives 'Bob''s'), a leading digit or dot, other punctuation, and anything readable as a cell
// reference in either notation (A1, xfd12, R1C1, rc, R) force quotes. XFE1 stays bare as XFE lies
// past the last column. A book goes in brackets first, and quotes wrap both parts when either
// needs them.
TEST(QuoteSheetNameTest, QuotesWhatIsNotAPlainName) {
  struct Case {
    const char* sheet;
    const char* workbook;
    const char* expected;
  } const kCases[] = {
      {"Cash", "", "Cash"},
      {"Sheet_1.old", "", "Sheet_1.old"},
      {"My Bank", "", "'My Bank'"},
      {"Bob's", "", "'Bob''s'"},
      {"2024", "", "'2024'"},
      {"1st", "", "'1st'"},
      {"A-B", "", "'A-B'"},
      {"A1", "", "'A1'"},
      {"xfd12", "", "'xfd12'"},
      {"XFE1", "", "XFE1"},
      {"R1C1", "", "'R1C1'"},
      {"rc", "", "'rc'"},
      {"R", "", "'R'"},
      {"Rates", "", "Rates"},
      {".Budget", "", "'.Budget'"},
      {"_Budget.", "", "_Budget."},
      {"Cash", "Book1.xlsx", "[Book1.xlsx]Cash"},
      {"My Sheet", "My Book.xlsx", "'[My Book.xlsx]My Sheet'"},
      {"Cash", "My Book.xlsx", "'[My Book.xlsx]Cash'"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(QuoteSheetName(c.sheet, c.workbook), c.expected) << c.sheet << " / " << c.workbook;
  }
}

// Both notations count in either case, including the bare R1C1 forms R, C and RC and a leading
// zero (R01). A run of column letters alone (FAL), R0, rows past 1048576, columns past 16384,
// trailing text (RCX, A1B), a leading underscore and the empty string do not.
TEST(ReadsAsCellReferenceTest, CellsRowsAndColumnsOfEitherNotation) {
  struct Case {
    const char* text;
    bool reference;
  } const kCases[] = {
      {"A1", true},          {"xfd1048576", true}, {"j22", true},       {"IW1", true},  {"R", true},
      {"c", true},           {"RC", true},         {"R12C", true},      {"rc5", true},  {"R1C1", true},
      {"R01", true},         {"XFE1", false},      {"A1048577", false}, {"FAL", false}, {"R0", false},
      {"R1048577C1", false}, {"R1C16385", false},  {"RCX", false},      {"A1B", false}, {"Rate", false},
      {"_A1", false},        {"CR", false},        {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadsAsCellReference(c.text), c.reference) << c.text;
}

// Columns are bijective base 26: 27 is AA (1*26+1), 702 is ZZ (26*26+26), 703 is AAA, and 16384
// (XFD) is the last. ColumnNumber reads either case and gives 0 for letters past XFD, for digits
// mixed in, for the empty string and for four or more letters.
TEST(ColumnLettersTest, RoundTrips) {
  struct Case {
    int column;
    const char* letters;
  } const kCases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(ColumnLetters(c.column), c.letters);
    EXPECT_EQ(ColumnNumber(c.letters), c.column);
  }
  EXPECT_EQ(ColumnNumber("ab"), 28);
  EXPECT_EQ(ColumnNumber("XFE"), 0);
  EXPECT_EQ(ColumnNumber("A1"), 0);
  EXPECT_EQ(ColumnNumber(""), 0);
  EXPECT_EQ(ColumnNumber("ABCD"), 0);
}

}  // namespace
}  // namespace platform
