// Files that are not workbooks, or damaged ones, fail with a clear message naming the
// file, and opening them builds nothing.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/values/conversions.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform {
namespace {

using xlsx_test::TempFolder;

using xlsx_test::Parts;
using xlsx_test::ReadParts;
using xlsx_test::Replaced;
using xlsx_test::WriteParts;

// The text of the first `<v>` after `after` replaced with `value`.
std::string WithValue(std::string text, const std::string& after, const std::string& value) {
  // Finds `after` first and then the first `<v>` from there, so a `<v>` that comes before `after`
  // is never touched. For example, `<c r="A1" t="s"><v>0</v></c>` with after `t="s"` and value
  // "-1" becomes `<c r="A1" t="s"><v>-1</v></c>`.
  size_t at = text.find(after);
  // A miss on `after` carries npos on into `open`, so the single check below covers both a missing
  // anchor and a missing `<v>`.
  size_t open = at == std::string::npos ? at : text.find("<v>", at);
  if (open == std::string::npos) {
    // A fixture that no longer contains the anchor text fails the running test and returns the
    // text unchanged, rather than quietly testing an undamaged part.
    ADD_FAILURE() << "fixture text not found: " << after;
    return text;
  }
  size_t close = text.find("</v>", open);
  // `open + 3` skips the three characters of "<v>", and `close - open - 3` is the length of the
  // old value, so only the text between the tags is swapped.
  return text.replace(open + 3, close - open - 3, value);
}

// The first sheet's relationship aimed at `target` (from the workbook's folder).
void AimFirstSheetAt(Parts& parts, const std::string& target) {
  std::string& rels = parts["xl/_rels/workbook.xml.rels"];
  // Relationship targets in this part are resolved from the xl/ folder, so "workbook.xml" names
  // xl/workbook.xml, as the expected messages of the cases that use this helper show.
  rels = Replaced(rels, "Target=\"worksheets/sheet1.xml\"", "Target=\"" + target + "\"");
}

// The parts zipped with bzip2, which packs repeated text much tighter than deflate.
void WriteBzip2Parts(const Parts& parts, const std::string& path) {
  int code = 0;
  // ZIP_TRUNCATE empties any archive already at the path, so each call writes exactly the given
  // parts and nothing left over from an earlier write.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  // The zip-bomb case depends on bzip2's much higher ratio, so a libzip built without bzip2
  // compression fails here, and the failure names the cause instead of producing a misleading load
  // result.
  ASSERT_TRUE(zip_compression_method_supported(ZIP_CM_BZIP2, 1)) << "libzip without bzip2";
  for (const auto& [name, content] : parts) {
    // With freep 0 libzip does not take ownership of the buffer; it reads `content` only when the
    // archive is closed, so `parts` must outlive zip_close below, which it does as a caller-owned
    // reference.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    // Level 9 is bzip2's strongest setting, which packs the 20 MiB of spaces tightest and pushes
    // the ratio furthest past the reader's limit.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_BZIP2, 9);
  }
  // The compressed data is actually produced and written at close, so a nonzero result means the
  // file on disk is unusable.
  ASSERT_EQ(zip_close(archive), 0);
}

// Each case builds one damaged file from a good saved book and expects loading it to throw a
// HostError of kErrObjectModel whose message quotes the path and contains the case's reason text.
TEST(CorruptFileTest, DamagedFilesFailWithTheFileNameAndTheReason) {
  TempFolder folder;
  std::string good = folder / "good.xlsx";
  // The feature book supplies the sheets the reasons refer to, 'Cash' and 'My Bank', along with
  // the styles and shared strings.
  SaveWorkbook(*xlsx_test::FeatureBook(), good);
  const Parts original = ReadParts(good);
  std::ifstream in(good, std::ios::binary);
  // The raw bytes of the good file are kept so the truncated-zip case can cut the archive in half.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  struct Case {
    const char* label;
    std::function<void(const std::string& path)> make;
    const char* reason;
  };
  // `change` is copied into each maker while `original` is captured by reference; it stays valid
  // because every maker runs inside this test, after `original` is built.
  auto with_parts = [&](std::function<void(Parts&)> change) {
    return [&original, change](const std::string& path) {
      Parts parts = original;
      change(parts);
      WriteParts(parts, path);
    };
  };
  // Each reason is a substring, not a whole message, so a short reason such as "zip" accepts any
  // message that mentions it.
  const Case kCases[] = {
      {"plain text", [](const std::string& p) { std::ofstream(p) << "Date,Amount\n1/1/2024,5\n"; },
       "not a zip package"},
      {"empty file", [](const std::string& p) { std::ofstream{p}; }, "not a zip package"},
      {"truncated zip",
       [&bytes](const std::string& p) { std::ofstream(p, std::ios::binary) << bytes.substr(0, bytes.size() / 2); },
       "zip"},
      {"no content types", with_parts([](Parts& p) { p.erase("[Content_Types].xml"); }), "[Content_Types].xml"},
      {"no workbook part", with_parts([](Parts& p) { p.erase("xl/workbook.xml"); }), "xl/workbook.xml is missing"},
      {"sheet part absent", with_parts([](Parts& p) { p.erase("xl/worksheets/sheet2.xml"); }),
       "xl/worksheets/sheet2.xml of sheet 'My Bank' is missing"},
      {"sheet aimed at the workbook", with_parts([](Parts& p) { AimFirstSheetAt(p, "workbook.xml"); }),
       "the part xl/workbook.xml of sheet 'Cash' is no sheet but a <workbook>"},
      {"sheet aimed at relationships", with_parts([](Parts& p) { AimFirstSheetAt(p, "_rels/workbook.xml.rels"); }),
       "the part xl/_rels/workbook.xml.rels of sheet 'Cash' is no sheet but a <Relationships>"},
      {"sheet aimed at the styles", with_parts([](Parts& p) { AimFirstSheetAt(p, "styles.xml"); }),
       "the part xl/styles.xml of sheet 'Cash' is no sheet but a <styleSheet>"},
      {"sheet aimed at the shared strings", with_parts([](Parts& p) { AimFirstSheetAt(p, "sharedStrings.xml"); }),
       "the part xl/sharedStrings.xml of sheet 'Cash' is no sheet but a <sst>"},
      {"sheet without relationship", with_parts([](Parts& p) {
         // Renaming the relationship's id leaves the workbook's reference to rId2 pointing at no
         // relationship; the expected message attributes that id to sheet 'My Bank'.
         p["xl/_rels/workbook.xml.rels"] = Replaced(p["xl/_rels/workbook.xml.rels"], "Id=\"rId2\"", "Id=\"rId99\"");
       }),
       "sheet 'My Bank' has no part"},
      {"malformed sheet XML",
       with_parts([](Parts& p) { p["xl/worksheets/sheet1.xml"] = "<worksheet><sheetData><row r=\"1\"></sheetData>"; }),
       "xl/worksheets/sheet1.xml is not well-formed XML"},
      {"malformed workbook XML",
       with_parts([](Parts& p) { p["xl/workbook.xml"] = Replaced(p["xl/workbook.xml"], "</sheets>", "</sheet>"); }),
       "xl/workbook.xml is not well-formed XML"},
      {"malformed styles", with_parts([](Parts& p) { p["xl/styles.xml"] = "<styleSheet"; }),
       "xl/styles.xml is not well-formed XML"},
      {"a document that is no workbook", with_parts([](Parts& p) {
         // Only the declared content type of the main part changes, so the package is otherwise a
         // sound workbook that now claims to be a word-processing document.
         p["[Content_Types].xml"] =
             Replaced(p["[Content_Types].xml"], "spreadsheetml.sheet.main+xml", "wordprocessingml.document.main+xml");
       }),
       "holds no workbook"},
      {"missing shared string",
       with_parts([](Parts& p) { p["xl/sharedStrings.xml"] = Replaced(p["xl/sharedStrings.xml"], "<si>", "<x>"); }),
       "shared string"},
      {"cell outside its row", with_parts([](Parts& p) {
         // The cell keeps its place inside row 2 but its reference now says row 7, which the
         // reader must reject.
         p["xl/worksheets/sheet2.xml"] = Replaced(p["xl/worksheets/sheet2.xml"], "r=\"B2\"", "r=\"B7\"");
       }),
       "cell 'B7' out of place in row 2"},
      {"no sheets at all", with_parts([](Parts& p) {
         std::string& xml = p["xl/workbook.xml"];
         // Erases from "<sheets>" through the end of "</sheets>", nine characters long; for
         // example, with <sheets> at 100 and </sheets> at 180, 180 + 9 - 100 = 89 characters go.
         xml.erase(xml.find("<sheets>"), xml.find("</sheets>") + 9 - xml.find("<sheets>"));
         // The defined-names element is renamed as well, so the book reaches the reader with
         // neither a sheet list nor a <definedNames> element.
         xml = Replaced(xml, "<definedNames>", "<definedNamesX>");
         xml = Replaced(xml, "</definedNames>", "</definedNamesX>");
       }),
       "no worksheets"},
  };
  // Numbers and indexes out of range are damage, never undefined behaviour.
  auto in_part = [&](const char* part, std::function<std::string(const std::string&)> change) {
    // Builds a maker that rewrites a single named part through `change`, leaving every other part
    // as the original saved it.
    return with_parts([part, change](Parts& p) { p[part] = change(p[part]); });
  };
  // Each reason quotes the offending text exactly as the file holds it, as the expected messages
  // show: "1e10" is not reported as 10000000000, and 4294967297 (beyond a 32-bit int) is not
  // reported as a wrapped row.
  const Case kNumberCases[] = {
      {"format id beyond int",
       in_part("xl/styles.xml",
               [](const std::string& x) { return Replaced(x, "numFmtId=\"0\"", "numFmtId=\"1e10\""); }),
       "xl/styles.xml: the attribute numFmtId=\"1e10\" of <xf> is not a whole number"},
      {"font that does not exist",
       in_part("xl/styles.xml", [](const std::string& x) { return Replaced(x, "fontId=\"0\"", "fontId=\"4000\""); }),
       "xl/styles.xml: <xf> refers to font 4000 that does not exist"},
      {"negative shared string",
       in_part("xl/worksheets/sheet1.xml", [](const std::string& x) { return WithValue(x, "t=\"s\"", "-1"); }),
       "refers to shared string -1 that does not exist"},
      {"shared string index as text",
       in_part("xl/worksheets/sheet1.xml", [](const std::string& x) { return WithValue(x, "t=\"s\"", "one"); }),
       "refers to shared string one that does not exist"},
      {"fractional shared string index",
       in_part("xl/worksheets/sheet1.xml", [](const std::string& x) { return WithValue(x, "t=\"s\"", "0.5"); }),
       "refers to shared string 0.5 that does not exist"},
      {"cell format that does not exist",
       in_part("xl/worksheets/sheet2.xml",
               [](const std::string& x) { return Replaced(x, "r=\"B2\"", "r=\"B2\" s=\"99999\""); }),
       "xl/worksheets/sheet2.xml: <c> refers to cell format 99999 that does not exist"},
      {"row number beyond int",
       in_part("xl/worksheets/sheet1.xml",
               [](const std::string& x) { return Replaced(x, "<row r=\"1\"", "<row r=\"4294967297\""); }),
       "the attribute r=\"4294967297\" of <row> is not a whole number"},
  };
  // A part packed far tighter than deflate can pack (bzip2 packs 20 MiB of spaces into a
  // few dozen bytes): refused before it is parsed.
  const Case kBomb = {"zip bomb",
                      [&original](const std::string& path) {
                        // 20 << 20 is 20,971,520 spaces, so the sheet part inflates enormously
                        // while its packed size stays tiny, far past the ratio limit the expected
                        // message quotes.
                        Parts parts = original;
                        parts["xl/worksheets/sheet1.xml"] =
                            "<worksheet>" + std::string(size_t{20} << 20, ' ') + "</worksheet>";
                        WriteBzip2Parts(parts, path);
                      },
                      "the part xl/worksheets/sheet1.xml inflates to more than 1032 times its packed size"};
  // The bomb case is checked first, then the table cases; the pointers stay valid because the
  // arrays live until the end of the test.
  std::vector<const Case*> all{&kBomb};
  for (const Case& c : kCases) all.push_back(&c);
  for (const Case& c : kNumberCases) all.push_back(&c);
  for (const Case* each : all) {
    const Case& c = *each;
    // Each case writes its own file named after its label, so a failure message identifies the
    // case and its file can be inspected afterwards.
    std::string path = folder / (std::string(c.label) + ".xlsx");
    c.make(path);
    try {
      LoadWorkbook(path);
      // ADD_FAILURE rather than FAIL, so a case that wrongly opens is reported and the loop
      // continues with the remaining cases.
      ADD_FAILURE() << c.label << ": opened";
    } catch (const HostError& error) {
      EXPECT_EQ(error.Number(), kErrObjectModel) << c.label;
      // The path is matched between single quotes, the form in which every message names the file.
      EXPECT_THAT(error.what(), ::testing::HasSubstr("'" + path + "'")) << c.label;
      EXPECT_THAT(error.what(), ::testing::HasSubstr(c.reason)) << c.label;
    }
  }
}

// Passes a size limit straight to the package reader and checks that it refuses an over-limit
// part, then checks that with default limits the same part reads as XML.
TEST(CorruptFileTest, PartsBeyondTheSizeLimitAreRefused) {
  TempFolder folder;
  std::string path = folder / "book.xlsx";
  SaveWorkbook(*xlsx_test::FeatureBook(), path);
  xlsx::PartLimits limits;
  // 100 bytes is below the size of the saved workbook part, so the very first read has to exceed
  // the limit.
  limits.max_size = 100;
  xlsx::PackageReader reader(path, limits);
  try {
    reader.Read("xl/workbook.xml");
    ADD_FAILURE() << "read";
  } catch (const xlsx::PackageError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("xl/workbook.xml inflates to more than 100 bytes"));
  }
  // The default limits accept the same part, which shows the refusal above came from `limits` and
  // not from a damaged file.
  EXPECT_EQ(xlsx::PackageReader(path).Read("xl/workbook.xml").substr(0, 5), "<?xml");
}

// A value that does not read as the type its cell states is kept as text and listed.
TEST(CorruptFileTest, MistypedValuesAreKeptAsTextWithAWarning) {
  TempFolder folder;
  std::string path = folder / "typed.xlsx";
  // A1 holds 1.0, so the saved sheet contains exactly `<c r="A1"><v>1</v></c>`, the text each case
  // replaces below.
  auto book = Workbook::Create("typed.xlsx");
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(1.0);
  SaveWorkbook(*book, path);
  const Parts original = ReadParts(path);
  struct Case {
    const char* cell;
    Variant value;
    const char* warning;  // "" for none
  };
  // An empty warning means the value must read cleanly; otherwise exactly one warning must contain
  // the text. " 2.5 " is read as 2.5 despite its spaces, while 1e999 overflows a double and is
  // kept as text.
  const Case kCases[] = {
      {"<c r=\"A1\" t=\"n\"><v>abc</v></c>", Variant("abc"), "A1: the value \"abc\" is not a number; kept as text"},
      {"<c r=\"A1\"><v>12abc</v></c>", Variant("12abc"), "is not a number"},
      {"<c r=\"A1\"><v>nan</v></c>", Variant("nan"), "is not a number"},
      {"<c r=\"A1\"><v>1e999</v></c>", Variant("1e999"), "is not a number"},
      {"<c r=\"A1\"><v> 2.5 </v></c>", Variant(2.5), ""},
      {"<c r=\"A1\" t=\"b\"><v>2</v></c>", Variant("2"), "the value \"2\" is not a Boolean"},
      {"<c r=\"A1\" t=\"b\"><v>1</v></c>", Variant(true), ""},
      {"<c r=\"A1\" t=\"d\"><v>yesterday</v></c>", Variant("yesterday"), "is not a date"},
      {"<c r=\"A1\" t=\"d\"><v>2023-02-30</v></c>", Variant("2023-02-30"), "is not a date"},
      {"<c r=\"A1\" t=\"d\"><v>2024-03-05T25:00:00</v></c>", Variant("2024-03-05T25:00:00"), "is not a date"},
      {"<c r=\"A1\" t=\"d\"><v>2024-03-05T12:00:00Z</v></c>", Variant::Date(DateSerial(2024, 3, 5) + 0.5), ""},
      {"<c r=\"A1\" t=\"e\"><v>#BOGUS!</v></c>", Variant("#BOGUS!"), "is not an error value"},
      {"<c r=\"A1\" t=\"q\"><v>7</v></c>", Variant("7"), "is not of a known type (t=\"q\")"},
  };
  for (const Case& c : kCases) {
    // Every case starts over from the original parts and overwrites the same file, so no damage
    // carries into the next case.
    Parts parts = original;
    parts["xl/worksheets/sheet1.xml"] = Replaced(parts["xl/worksheets/sheet1.xml"], "<c r=\"A1\"><v>1</v></c>", c.cell);
    WriteParts(parts, path);
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(1, 1).Value(), c.value) << c.cell;
    // Tests for the empty string by its first character, the convention the table's comment
    // states.
    if (*c.warning == 0) {
      EXPECT_EQ(loaded.warnings, std::vector<std::string>{}) << c.cell;
    } else {
      ASSERT_EQ(loaded.warnings.size(), 1u) << c.cell;
      EXPECT_THAT(loaded.warnings[0], ::testing::HasSubstr(c.warning)) << c.cell;
    }
  }
}

// A missing path gets the host's exact not-found wording, checked in full rather than as a
// substring.
TEST(CorruptFileTest, MissingFileGivesTheHostsMessage) {
  try {
    LoadWorkbook("/nonexistent/Accounts.xlsx");
    FAIL() << "opened";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrObjectModel);
    EXPECT_STREQ(error.what(),
                 "'/nonexistent/Accounts.xlsx' could not be found. Check the spelling of the file name, and verify "
                 "that the file location is correct.");
  }
}

// Something at the book's name that is no file to read is named for what it is, not
// reported missing: a FIFO is refused without waiting for a writer.
TEST(CorruptFileTest, WhatStandsAtTheNameInsteadOfAFileIsNamed) {
  TempFolder folder;
  const std::string fifo = folder / "fifo.xlsx", loop = folder / "loop.xlsx", dangling = folder / "dangling.xlsx";
  // A FIFO is opened by no process here, so a reader that opened it for reading would block; the
  // case proves the load returns instead.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // create_symlink takes the target first, so loop.xlsx points at loop2.xlsx, and the next line
  // points loop2.xlsx back at loop.xlsx, closing the cycle.
  std::filesystem::create_symlink("loop2.xlsx", loop);
  std::filesystem::create_symlink("loop.xlsx", folder / "loop2.xlsx");
  // A link whose target does not exist is reported with the same wording as a missing file, unlike
  // the loop.
  std::filesystem::create_symlink("missing.xlsx", dangling);
  std::filesystem::create_directory(folder / "folder.xlsx");
  struct Case {
    std::string path;
    std::string message;
  } const kCases[] = {
      {fifo, "'" + fifo + "' cannot be opened: it is a FIFO, not a file."},
      {loop, "'" + loop + "' cannot be opened: its symbolic links lead round in a loop."},
      {folder / "folder.xlsx", "'" + folder / "folder.xlsx" + "' cannot be opened: it is a folder, not a file."},
      {dangling, "'" + dangling +
                     "' could not be found. Check the spelling of the file name, and verify that the file location "
                     "is correct."},
  };
  // Messages are compared whole, so each case fixes the exact wording for its kind of object.
  for (const Case& c : kCases) {
    try {
      LoadWorkbook(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const HostError& error) {
      EXPECT_EQ(error.Number(), kErrObjectModel) << c.path;
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

// Parts the model does not know are passed over; those no relationship leads to are not
// the book's, while print options, which a save leaves out, are named.
TEST(CorruptFileTest, UnknownPartsAreNoError) {
  TempFolder folder;
  std::string path = folder / "other.xlsx";
  auto book = Workbook::Create("other.xlsx");
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(2.0);
  SaveWorkbook(*book, path);
  Parts parts = ReadParts(path);
  // Neither added part is given a relationship, so no relationship leads to either; the single
  // expected warning shows both are passed over silently.
  parts["xl/theme/theme1.xml"] = "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>";
  parts["docProps/app.xml"] = "<Properties/>";
  // Print options are placed right after sheetData inside the sheet, which is what produces the
  // one page-setup warning.
  parts["xl/worksheets/sheet1.xml"] =
      Replaced(parts["xl/worksheets/sheet1.xml"], "</sheetData>", "</sheetData><printOptions gridLines=\"1\"/>");
  WriteParts(parts, path);
  LoadedWorkbook loaded = LoadWorkbook(path);
  EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(1, 1).Value(), Variant(2.0));
  EXPECT_EQ(loaded.warnings,
            std::vector<std::string>{"the book holds page setup (sheet 'Sheet1'), which the model does not keep; "
                                     "saving the book leaves it out"});
}

// The sheet part of a book whose A1 holds `cell` (a <c> element's content and type).
std::string BookWithCell(const TempFolder& folder, const std::string& name, const std::string& cell) {
  // B1 holds 3.0 so formulas placed in A1 have a real cell to refer to, and A1's saved text `<c
  // r="A1"><v>2</v></c>` is the anchor that gets replaced.
  const std::string path = folder / name;
  auto book = Workbook::Create(name);
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(2.0);
  book->GetWorksheet(1)->Cells(1, 2).SetConstant(3.0);
  SaveWorkbook(*book, path);
  Parts parts = ReadParts(path);
  parts["xl/worksheets/sheet1.xml"] = Replaced(parts["xl/worksheets/sheet1.xml"], "<c r=\"A1\"><v>2</v></c>", cell);
  WriteParts(parts, path);
  return path;
}

// A formula the model cannot read is kept as the file wrote it, with its cached value:
// it is listed among the warnings, is not calculated, and is written back unchanged, so
// that opening and saving a book never turns a formula into a constant.
TEST(CorruptFileTest, FormulasTheModelCannotReadAreKeptAndWrittenBackUnchanged) {
  struct Case {
    const char* label;
    std::string formula;  // as the file holds it, escaped
  };
  // Grows by two characters from one, stopping at 8,201 characters, the first odd length of at
  // least 8,200, which is past the 8,192 the case's label names.
  std::string longest = "1";
  while (longest.size() < 8200) longest += "+1";
  // Formulas are written as the XML file holds them, so the escaped case expects the entities to
  // come back unchanged in the saved part.
  const Case kCases[] = {
      {"reference across sheets", "SUM(Sheet1:Sheet3!B1)"},
      {"structured reference", "SUM(Table1[Amount])"},
      {"longer than 8,192 characters", longest},
      {"broken", "1+"},
      {"text that XML escapes", "IF(B1&lt;0,Sheet1:Sheet2!B1,&quot;a&amp;b&quot;)"},
  };
  TempFolder folder;
  for (const Case& c : kCases) {
    // Each formula is read twice, once with the second SheetReading field false and once with it
    // true; the true pass is the one labelled as going through the object model.
    for (const bool serial : {false, true}) {
      // Both passes rebuild the book at the same path, so the second pass never reads a file the
      // first pass has saved.
      const std::string path =
          BookWithCell(folder, std::string(c.label) + ".xlsx", "<c r=\"A1\"><f>" + c.formula + "</f><v>42</v></c>");
      const std::string label = std::string(c.label) + (serial ? ", through the object model" : "");
      LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), xlsx::SheetReading{1, serial});
      Range a1 = loaded.book->GetWorksheet(1)->Cells(1, 1);
      EXPECT_TRUE(a1.HasFormula()) << label;
      // 42 is the cached value from the file's <v>, which stands because the formula is not
      // calculated.
      EXPECT_EQ(a1.Value(), Variant(42.0)) << label;
      ASSERT_EQ(loaded.warnings.size(), 1u) << label;
      EXPECT_THAT(loaded.warnings[0], ::testing::HasSubstr("sheet 'Sheet1' A1: formula =")) << label;
      // A long formula is quoted by its start, as any outside text a message quotes.
      EXPECT_LT(loaded.warnings[0].size(), 300u) << label;
      EXPECT_THAT(loaded.warnings[0], ::testing::HasSubstr("kept as the file wrote it, with its cached value, and not "
                                                           "calculated"))
          << label;
      // A full calculation leaves it the value it was read with.
      xlsx_test::CalculateFull(loaded.book);
      EXPECT_EQ(a1.Value(), Variant(42.0)) << label;
      const std::string saved = folder / "saved.xlsx";
      SaveWorkbook(*loaded.book, saved);
      // Matching the formula and the cached value together proves the cell was saved as a formula
      // with its value, not turned into a constant.
      EXPECT_THAT(ReadParts(saved)["xl/worksheets/sheet1.xml"],
                  ::testing::HasSubstr("<f>" + c.formula + "</f><v>42</v>"))
          << label;
    }
  }
}

// What the reader read, the writer writes back the same: the prefix of newer functions,
// which the model does not compute and keeps with their values, and a reference to a
// linked book numbered in brackets, here of a link the file lacks, which keeps its value.
TEST(CorruptFileTest, PrefixedFunctionsAndLinkedBookReferencesAreWrittenBackAsRead) {
  // Both prefixed functions must give this same single warning, and both bracketed link references
  // must give the other one.
  const std::vector<std::string> kKept{
      "the book holds formulas with functions the model does not compute (sheet 'Sheet1'), which the model does "
      "not recalculate: their figures show while what they read is unchanged"};
  const std::vector<std::string> kNoLink{
      "external link 1 is not in the file; the formulas that read it keep the figures the file gives them"};
  const struct {
    const char* formula;
    std::vector<std::string> warnings;
  } kFormulas[] = {{"_xlfn.IFNA(B1,0)", kKept},
                   {"_xlfn._xlws.SORT(B1:B2)", kKept},
                   {"[1]Sheet1!A1", kNoLink},
                   {"SUM([1]Sheet1!$A$1:$B$2)", kNoLink}};
  TempFolder folder;
  for (const auto& [formula, warnings] : kFormulas) {
    // The book is rebuilt at the same path for each formula, with the cached value 1.
    const std::string path =
        BookWithCell(folder, "linked.xlsx", std::string("<c r=\"A1\"><f>") + formula + "</f><v>1</v></c>");
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_EQ(loaded.warnings, warnings) << formula;
    const std::string saved = folder / "saved.xlsx";
    SaveWorkbook(*loaded.book, saved);
    // Only the formula text is matched here, so the prefix or the bracketed link number has to
    // survive the round trip as read.
    EXPECT_THAT(ReadParts(saved)["xl/worksheets/sheet1.xml"],
                ::testing::HasSubstr(std::string("<f>") + formula + "</f>"))
        << formula;
  }
}

// A cell that shares the formula of a first cell the file lacks has no formula anyone can
// know: the book is refused, naming the cell, rather than opened with its value alone.
TEST(CorruptFileTest, ASharedFormulaWithoutItsFirstCellRefusesTheBookNamingTheCell) {
  TempFolder folder;
  // A cell sharing formula 4 while no cell in the sheet defines that formula, so its formula
  // cannot be rebuilt.
  const std::string path = BookWithCell(folder, "shared.xlsx", "<c r=\"A1\"><f t=\"shared\" si=\"4\"/><v>5</v></c>");
  try {
    LoadWorkbook(path);
    ADD_FAILURE() << "opened";
  } catch (const HostError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("sheet 'Sheet1' A1 shares formula 4, whose first cell is missing or "
                                                   "cannot be read"));
  }
}

// A sheet whose part is no worksheet (a chart sheet, a macro sheet), by its relationship
// or by its content, opens empty, and the user is told; so is the user of a sheet whose
// root is in a namespace that is no spreadsheet's, read as a sheet all the same. The
// host's own namespaces (the strict form's, its 2006 one of macro sheets) are no news.
TEST(CorruptFileTest, ASheetWhosePartIsNoWorksheetIsListed) {
  TempFolder folder;
  const std::string path = folder / "chart.xlsx";
  SaveWorkbook(*Workbook::Create("chart.xlsx"), path);
  const Parts saved = ReadParts(path);
  // The saved sheet root declares this as its default namespace; the foreign-namespace case
  // replaces exactly that declaration.
  const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  // The trailing space lets it replace "<worksheet " while keeping the root's remaining
  // attributes, including the old default namespace declaration.
  static constexpr const char* kMacroSheetRoot =
      "<xm:macrosheet xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\" ";
  struct Case {
    const char* label;
    std::function<void(Parts&)> change;
    const char* warning;  // "" for none
  };
  const Case kCases[] = {
      {"relationship of a chart sheet",
       [](Parts& p) {
         std::string& rels = p["xl/_rels/workbook.xml.rels"];
         // Only the relationship type changes, so the part's own content is still a worksheet; the
         // message must name the type.
         rels = Replaced(rels, "relationships/worksheet\"", "relationships/chartsheet\"");
       },
       "sheet 'Sheet1' is no worksheet (its part xl/worksheets/sheet1.xml is of the type "
       "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet)"},
      {"content of a chart sheet",
       [](Parts& p) {
         std::string& sheet = p["xl/worksheets/sheet1.xml"];
         // The relationship still says worksheet, so this case is caught by the root element
         // alone.
         sheet = Replaced(Replaced(sheet, "<worksheet ", "<chartsheet "), "</worksheet>", "</chartsheet>");
       },
       "sheet 'Sheet1' is no worksheet (its part xl/worksheets/sheet1.xml is a <chartsheet>)"},
      {"root in a foreign namespace",
       [&](Parts& p) {
         std::string& sheet = p["xl/worksheets/sheet1.xml"];
         // Only the default namespace declaration changes, so the root keeps its name and is still
         // read as a sheet, with a warning.
         sheet = Replaced(sheet, "<worksheet xmlns=\"" + kMain + "\"", "<worksheet xmlns=\"urn:other\"");
       },
       "sheet 'Sheet1' is in the namespace 'urn:other' (its part xl/worksheets/sheet1.xml), which is no "
       "spreadsheet's; it is read as a sheet"},
      {"prefixed root in a foreign namespace",
       [](Parts& p) {
         std::string& sheet = p["xl/worksheets/sheet1.xml"];
         // The prefix puts the root in urn:other, while the original default declaration for the
         // spreadsheet namespace stays on it, unchanged.
         sheet = Replaced(Replaced(sheet, "<worksheet ", "<o:worksheet xmlns:o=\"urn:other\" "), "</worksheet>",
                          "</o:worksheet>");
       },
       "sheet 'Sheet1' is in the namespace 'urn:other'"},
      {"prefixed root in the strict namespace",
       [](Parts& p) {
         std::string& sheet = p["xl/worksheets/sheet1.xml"];
         // The strict namespace is one of the host's own, so this case must load with no warning
         // at all.
         sheet = Replaced(
             Replaced(sheet, "<worksheet ", "<x:worksheet xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "),
             "</worksheet>", "</x:worksheet>");
       },
       ""},
      {"macro sheet in the host's 2006 namespace",
       [](Parts& p) {
         std::string& rels = p["xl/_rels/workbook.xml.rels"];
         // The relationship type and the root both change, and the type is what the expected
         // message names.
         rels = Replaced(rels, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\"",
                         "http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet\"");
         std::string& sheet = p["xl/worksheets/sheet1.xml"];
         sheet = Replaced(Replaced(sheet, "<worksheet ", kMacroSheetRoot), "</worksheet>", "</xm:macrosheet>");
       },
       "sheet 'Sheet1' is no worksheet (its part xl/worksheets/sheet1.xml is of the type "
       "http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet)"},
      {"macro sheet where a worksheet is related",
       [](Parts& p) {
         std::string& sheet = p["xl/worksheets/sheet1.xml"];
         // The relationship stays a worksheet's, so the macro sheet is caught by its root element,
         // which the expected message names without a prefix.
         sheet = Replaced(Replaced(sheet, "<worksheet ", kMacroSheetRoot), "</worksheet>", "</xm:macrosheet>");
       },
       "sheet 'Sheet1' is no worksheet (its part xl/worksheets/sheet1.xml is a <macrosheet>)"},
  };
  // Each case rewrites the same file from the saved parts, so exactly one change is present when
  // the book loads.
  for (const Case& c : kCases) {
    Parts parts = saved;
    c.change(parts);
    WriteParts(parts, path);
    LoadedWorkbook loaded = LoadWorkbook(path);
    if (*c.warning == '\0') {
      EXPECT_THAT(loaded.warnings, ::testing::IsEmpty()) << c.label;
      // A case that expects no warning stops here; every other case must produce exactly one
      // warning.
      continue;
    }
    ASSERT_EQ(loaded.warnings.size(), 1u) << c.label;
    EXPECT_THAT(loaded.warnings[0], ::testing::HasSubstr(c.warning)) << c.label;
  }
}

}  // namespace
}  // namespace platform
