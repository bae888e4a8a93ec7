#include "platform/xlsx/workbook_file.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include <fmt/format.h>
#include <pugixml.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sheets/snapshot.h"
#include "platform/values/text.h"
#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/xlsx_internal.h"
#include "platform/xlsx/xlsx_workbook_store.h"

namespace platform {
namespace {

using xlsx_test::FeatureBook;
using xlsx_test::TempFolder;

class WorkbookFileTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(WorkbookFileTest, SavedBookReopensEqual) {
  auto book = FeatureBook();
  WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
  SaveWorkbook(*book, folder_ / "Features.xlsx");
  LoadedWorkbook loaded = LoadWorkbook(folder_ / "Features.xlsx");
  EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*loaded.book)), std::vector<std::string>{});

  // What the snapshot does not hold: identity, active sheet, selection, styles, names'
  // A1 text, the workbook's code name.
  Workbook& again = *loaded.book;
  EXPECT_EQ(again.Name(), "Features.xlsx");
  EXPECT_EQ(again.Path(), folder_.path());
  EXPECT_TRUE(again.Saved());
  EXPECT_EQ(again.ActiveSheet()->Name(), "My Bank");
  EXPECT_EQ(again.GetWorksheet("My Bank")->Selection().Address(), "$B$2:$C$4,$E$10");
  EXPECT_EQ(again.GetWorksheet("My Bank")->ActiveCell().Address(), "$C$3");
  EXPECT_EQ(again.Styles().Item("Amount").format, book->Styles().Item("Amount").format);
  EXPECT_EQ(again.Styles().Item("Heading Row").format, book->Styles().Item("Heading Row").format);
  EXPECT_EQ(again.WorkbookNames().Item("lstPeriods")->RefersTo(), "=Lists!$A$1:$A$3");
  EXPECT_EQ(again.WorkbookNames().Item("setVAVersion")->RefersTo(), "=\"1.31.0\"");
  EXPECT_EQ(again.CodeName(), "ThisWorkbook");
  EXPECT_EQ(again.GetWorksheet("Cash")->Cells(3, 2).Value(), Variant(" padded "));
  // The fixture really filters: the comparison above covered criteria and hidden rows.
  EXPECT_TRUE(again.GetWorksheet("Cash")->FilterMode());
  EXPECT_EQ(again.GetWorksheet("Cash")->AutoFilter()->filters[2].op, FilterOperator::And);
}

// A hyperlink's display text is what the link showed when it was made; the cell under it
// may have been given a formula or another value since, and the file holds both. Opening
// must give the cell what the file holds for it, not the display text.
TEST_F(WorkbookFileTest, ACellUnderAHyperlinkKeepsItsContent) {
  struct Case {
    const char* name;
    Variant content;  // written after the link; a text starting with "=" is a formula
  };
  const Case kCases[] = {
      {"formula", Variant("=LEFT(\"low\",2)")},
      {"formula naming a sheet", Variant("=MID(CELL(\"address\",'_+Bonus'!$A$1),1,3)")},
      {"other text", Variant("changed")},
      {"number", Variant(42.0)},
      {"nothing", Variant()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto book = Workbook::Create("Links.xlsx", SheetLimits::Modern(), 2);
    book->GetWorksheet(2)->SetName("_+Bonus");
    auto sheet = book->GetWorksheet(1);
    Range cell = sheet->Cells(2, 2);
    cell.AddHyperlink("", "'_+Bonus'!A1", "Go there", "Shown text");
    if (c.content.IsString() && c.content.String().rfind("=", 0) == 0) {
      cell.SetFormula(c.content);
    } else {
      cell.SetConstant(c.content);
    }
    WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    SaveWorkbook(*book, folder_ / "Links.xlsx");
    LoadedWorkbook loaded = LoadWorkbook(folder_ / "Links.xlsx");
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*loaded.book)), std::vector<std::string>{});
  }
}

TEST_F(WorkbookFileTest, ViewSettingsThatTheFileCarries) {
  auto book = Workbook::Create("Book1");
  auto sheet = book->GetWorksheet(1);
  sheet->SetZoom(130);
  sheet->SetDisplayPageBreaks(true);
  SaveWorkbook(*book, folder_ / "View.xlsx");
  LoadedWorkbook loaded = LoadWorkbook(folder_ / "View.xlsx");
  auto again = loaded.book->GetWorksheet(1);
  EXPECT_EQ(again->Zoom(), 130);
  // The file has no place for the page-break display: a reopened sheet shows none, as
  // in the host.
  EXPECT_FALSE(again->DisplayPageBreaks());
}

TEST_F(WorkbookFileTest, SaveAsMovesTheBooksIdentityAndReplacesAtomically) {
  auto book = Workbook::Create("Book1");
  book->GetWorksheet(1)->Cells(1, 1).SetValue(1.0);
  EXPECT_FALSE(book->Saved());
  std::string target = folder_ / "Accounts.xlsm";
  { std::ofstream(target) << "old content"; }
  SaveWorkbook(*book, target);
  EXPECT_EQ(book->Name(), "Accounts.xlsm");
  EXPECT_EQ(book->Path(), folder_.path());
  EXPECT_EQ(book->FullName(), target);
  EXPECT_TRUE(book->Saved());
  EXPECT_EQ(LoadWorkbook(target).format, WorkbookFileFormat::MacroEnabledWorkbook);
  // Nothing but the book is left in the folder: the temporary file was renamed.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 1);

  // A copy leaves the book as it was.
  book->GetWorksheet(1)->Cells(1, 1).SetValue(2.0);
  WriteWorkbookFile(*book, folder_ / "Copy.xlsx");
  EXPECT_EQ(book->Name(), "Accounts.xlsm");
  EXPECT_FALSE(book->Saved());
}

TEST_F(WorkbookFileTest, FailedSaveLeavesTheOldFileAndNamesTheTarget) {
  auto book = Workbook::Create("Book1");
  std::string missing_folder = folder_ / "nowhere/Book1.xlsx";
  try {
    SaveWorkbook(*book, missing_folder);
    FAIL() << "saving into a missing folder succeeded";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrObjectModel);
    EXPECT_THAT(error.what(), ::testing::HasSubstr(missing_folder));
  }
  EXPECT_EQ(book->Name(), "Book1");
  EXPECT_EQ(book->Path(), "");
}

TEST_F(WorkbookFileTest, TemplatesOpenAsNumberedUnsavedBooks) {
  auto source = FeatureBook();
  SaveOptions options;
  options.macro_names = {"IsConnected"};
  WriteWorkbookFile(*source, folder_ / "Accounts Book.xltm", options);
  WriteWorkbookFile(*source, folder_ / "Breakdown.xlt", options);

  TemplateNumbering numbering;
  struct Case {
    const char* file;
    const char* name;
  };
  const Case kCases[] = {{"Accounts Book.xltm", "Accounts Book1"},
                         {"Accounts Book.xltm", "Accounts Book2"},
                         {"Breakdown.xlt", "Breakdown1"},
                         {"Accounts Book.xltm", "Accounts Book3"}};
  for (const Case& c : kCases) {
    LoadedWorkbook loaded = NewWorkbookFromTemplate(folder_ / c.file, numbering);
    EXPECT_EQ(loaded.book->Name(), c.name) << c.file;
    EXPECT_EQ(loaded.book->Path(), "") << c.file;
    EXPECT_EQ(loaded.book->FullName(), c.name) << c.file;
    EXPECT_EQ(loaded.format, WorkbookFileFormat::MacroEnabledTemplate) << c.file;
    EXPECT_EQ(loaded.macro_names, std::vector<std::string>{"IsConnected"}) << c.file;
  }
  // A template that fails to open takes no number.
  EXPECT_THROW(NewWorkbookFromTemplate(folder_ / "Missing.xltm", numbering), HostError);
  EXPECT_EQ(numbering.NextName(folder_ / "Missing.xltm"), "Missing1");
  // Template names that differ only in the case of a letter number on from one count, as
  // the books they make are told apart by name.
  EXPECT_EQ(numbering.NextName(folder_ / "Äpfel.xltx"), "Äpfel1");
  EXPECT_EQ(numbering.NextName(folder_ / "äPFEL.xltx"), "äPFEL2");

  // Opened as a file, a template keeps its own name.
  LoadedWorkbook itself = LoadWorkbook(folder_ / "Accounts Book.xltm");
  EXPECT_EQ(itself.book->Name(), "Accounts Book.xltm");
  EXPECT_TRUE(IsTemplateFormat(itself.format));
}

TEST_F(WorkbookFileTest, MacroNamesSurviveASaveThroughTheStore) {
  auto source = Workbook::Create("Accounts Book1");
  SaveOptions options;
  options.macro_names = {"IsConnected", "Workbook_Open"};
  WriteWorkbookFile(*source, folder_ / "Accounts Book.xltm", options);

  XlsxWorkbookStore store;
  auto book = store.Open(folder_ / "Accounts Book.xltm", SheetLimits::Modern());
  EXPECT_EQ(store.MacroNames(*book), options.macro_names);
  store.Save(*book, folder_ / "Saved.xlsm");
  auto reopened = store.Open(folder_ / "Saved.xlsm", SheetLimits::Modern());
  EXPECT_EQ(store.MacroNames(*reopened), options.macro_names);
  // A book without macros has none, and its file holds no macro part.
  auto plain = Workbook::Create("Plain");
  store.Save(*plain, folder_ / "Plain.xlsx");
  EXPECT_FALSE(xlsx::PackageReader(folder_ / "Plain.xlsx").Has("customXml/item1.xml"));
  EXPECT_EQ(store.MacroNames(*store.Open(folder_ / "Plain.xlsx", SheetLimits::Modern())), std::vector<std::string>{});
}

// The host does not keep UserInterfaceOnly in files: a reopened sheet is protected for
// code as well until the program protects it again.
TEST_F(WorkbookFileTest, UserInterfaceOnlyIsNotSaved) {
  auto book = Workbook::Create("Book1");
  ProtectionOptions ui_only;
  ui_only.user_interface_only = true;
  book->GetWorksheet(1)->Protect("", ui_only);
  SaveWorkbook(*book, folder_ / "ui.xlsx");
  LoadedWorkbook loaded = LoadWorkbook(folder_ / "ui.xlsx");
  auto sheet = loaded.book->GetWorksheet(1);
  EXPECT_TRUE(sheet->ProtectContents());
  EXPECT_FALSE(sheet->Protection().user_interface_only);
  EXPECT_THROW(sheet->Cells(1, 1).SetValue(1.0), HostError);
  sheet->Unprotect("");
}

TEST_F(WorkbookFileTest, PasswordsAreStoredAsHashesAndWrittenBackUnchanged) {
  auto book = Workbook::Create("Book1");
  book->GetWorksheet(1)->Protect("secret");
  SaveWorkbook(*book, folder_ / "pw.xlsx");
  std::string sheet_xml = xlsx::PackageReader(folder_ / "pw.xlsx").Read("xl/worksheets/sheet1.xml");
  std::string hash = xlsx::PasswordHash("secret");
  EXPECT_THAT(sheet_xml, ::testing::HasSubstr("password=\"" + hash + "\""));
  EXPECT_THAT(sheet_xml, ::testing::Not(::testing::HasSubstr("secret")));

  LoadedWorkbook loaded = LoadWorkbook(folder_ / "pw.xlsx");
  EXPECT_TRUE(loaded.book->GetWorksheet(1)->ProtectContents());
  SaveWorkbook(*loaded.book, folder_ / "pw2.xlsx");
  EXPECT_THAT(xlsx::PackageReader(folder_ / "pw2.xlsx").Read("xl/worksheets/sheet1.xml"),
              ::testing::HasSubstr("password=\"" + hash + "\""));
}

// A book another program wrote keeps its passwords as the file holds them: the 16-bit
// hash, which a password is checked against, or a salted hash, which the model cannot
// check and so never lifts. Saving writes the same attributes back, and a password set
// after open replaces them.
TEST_F(WorkbookFileTest, AWorkbooksAndASheetsPasswordsSurviveASave) {
  const std::string legacy = xlsx::PasswordHash("secret");
  std::string lower_legacy = legacy;
  for (char& digit : lower_legacy) digit = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
  struct Case {
    const char* label;
    bool workbook;                        // the workbook's structure is protected, else Sheet1's contents
    std::vector<std::string> attributes;  // the password's, as the file has them
    bool secret_opens;                    // "secret" lifts the protection
    std::string warning;                  // at open; none when empty
  };
  const std::string kCannotCheck = " protected with a password hash the model cannot check";
  const Case kCases[] = {
      {"workbook legacy password", true, {"workbookPassword=\"" + legacy + "\""}, true},
      {"workbook modern hash",
       true,
       {"workbookAlgorithmName=\"SHA-512\"", "workbookHashValue=\"q0mS6G0Fj0yR1Qm1p3Fz0n8t3J2Z0b6GQ2rXJ9mC+Xz=\"",
        "workbookSaltValue=\"3bTq0v1KzWm2p9sYx4Rn8A==\"", "workbookSpinCount=\"100000\""},
       false,
       "the workbook's structure is" + kCannotCheck},
      {"sheet legacy password", false, {"password=\"" + legacy + "\""}, true},
      {"sheet legacy password in small letters", false, {"password=\"" + lower_legacy + "\""}, true},
      {"sheet SHA-512 hash",
       false,
       {"algorithmName=\"SHA-512\"", "hashValue=\"Yp3t0m6Qw1Kc9Zr2Xv8Ls4Dn7Hb5Jf0Ga3Ue6Ti9Oy1P/=\"",
        "saltValue=\"pQ7rS2tU9vW4xY1zA6bC3d==\"", "spinCount=\"100000\""},
       false,
       "sheet 'Sheet1' is" + kCannotCheck},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string part = c.workbook ? "xl/workbook.xml" : "xl/worksheets/sheet1.xml";
    const std::string element = c.workbook ? "<workbookProtection " : "<sheetProtection ";
    auto own = Workbook::Create("Book1");
    if (c.workbook)
      own->Protect("", true);
    else
      own->GetWorksheet(1)->Protect("");
    SaveWorkbook(*own, folder_ / "own.xlsx");
    xlsx_test::Parts parts = xlsx_test::ReadParts(folder_ / "own.xlsx");
    std::string& xml = parts[part];
    size_t at = xml.find(element);
    ASSERT_NE(at, std::string::npos);
    std::string attributes;
    for (const std::string& attribute : c.attributes) attributes += attribute + " ";
    xml.insert(at + element.size(), attributes);
    xlsx_test::WriteParts(parts, folder_ / "other.xlsx");

    LoadedWorkbook other = LoadWorkbook(folder_ / "other.xlsx");
    EXPECT_EQ(other.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    SaveWorkbook(*other.book, folder_ / "saved.xlsx");
    std::string saved = xlsx::PackageReader(folder_ / "saved.xlsx").Read(part);
    for (const std::string& attribute : c.attributes) EXPECT_THAT(saved, ::testing::HasSubstr(attribute));

    LoadedWorkbook loaded = LoadWorkbook(folder_ / "saved.xlsx");
    auto sheet = loaded.book->GetWorksheet(1);
    EXPECT_EQ(c.workbook ? loaded.book->ProtectStructure() : sheet->ProtectContents(), true);
    if (!c.workbook) {
      EXPECT_THROW(sheet->Cells(1, 1).SetValue(1.0), HostError);
    }
    auto unprotect = [&](const std::string& password) -> std::string {
      try {
        if (c.workbook)
          loaded.book->Unprotect(password);
        else
          sheet->Unprotect(password);
        return "";
      } catch (const HostError& error) {
        return error.what();
      }
    };
    EXPECT_EQ(unprotect(""), kWrongPasswordMessage);
    EXPECT_EQ(unprotect("wrong"), kWrongPasswordMessage);
    std::string opened = unprotect("secret");
    EXPECT_EQ(opened, c.secret_opens ? "" : kWrongPasswordMessage);
    if (!c.secret_opens || !opened.empty()) continue;

    // Protected again with a new password, the book is saved with that one.
    if (c.workbook)
      loaded.book->Protect("fresh", true);
    else
      sheet->Protect("fresh");
    SaveWorkbook(*loaded.book, folder_ / "fresh.xlsx");
    saved = xlsx::PackageReader(folder_ / "fresh.xlsx").Read(part);
    EXPECT_THAT(saved, ::testing::HasSubstr("=\"" + xlsx::PasswordHash("fresh") + "\""));
    EXPECT_THAT(saved, ::testing::Not(::testing::HasSubstr(legacy)));
  }
}

// A height a row records without customHeight was fitted to its content (wrapped text, a
// large font) by the program that wrote it: the row shows it, and a save writes it back
// still without customHeight, so that other programs may fit the row again. One equal
// to the sheet's default is a row never set, and a height the user sets is the row's own.
TEST_F(WorkbookFileTest, ARowsFittedHeightIsShownAndWrittenBackAsFitted) {
  auto own = Workbook::Create("Book1");
  own->GetWorksheet(1)->GetRange("A1:A4").SetValue(Variant("text"));
  SaveWorkbook(*own, folder_ / "own.xlsx");
  xlsx_test::Parts parts = xlsx_test::ReadParts(folder_ / "own.xlsx");
  std::string& xml = parts["xl/worksheets/sheet1.xml"];
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"<row r=\"2\"", "<row r=\"2\" ht=\"43.5\""},
                                 {"<row r=\"3\"", "<row r=\"3\" ht=\"30\" customHeight=\"1\""},
                                 {"<row r=\"4\"", "<row r=\"4\" ht=\"15\""}}) {
    const size_t at = xml.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    xml.replace(at, from.size(), to);
  }
  xlsx_test::WriteParts(parts, folder_ / "other.xlsx");

  std::string path = folder_ / "other.xlsx";
  for (const char* read : {"as written", "saved again"}) {
    for (bool through_ranges : {false, true}) {
      SCOPED_TRACE(fmt::format("{}, {}", read, through_ranges ? "through ranges" : "decoded"));
      LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), {.threads = 1, .through_ranges = through_ranges});
      EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
      const std::shared_ptr<Worksheet> sheet = loaded.book->GetWorksheet(1);
      EXPECT_EQ(sheet->RowHeight(2), 43.5);
      EXPECT_EQ(sheet->RowHeight(3), 30);
      EXPECT_TRUE(sheet->RowInfos().at(2).fitted);
      EXPECT_FALSE(sheet->RowInfos().at(3).fitted);
      EXPECT_EQ(sheet->RowInfos().count(4), 0u);
    }
    LoadedWorkbook loaded = LoadWorkbook(path);
    path = folder_ / "saved.xlsx";
    SaveWorkbook(*loaded.book, path);
    const std::string saved = xlsx::PackageReader(path).Read("xl/worksheets/sheet1.xml");
    EXPECT_THAT(saved, ::testing::HasSubstr("<row r=\"2\" ht=\"43.5\">"));
    EXPECT_THAT(saved, ::testing::HasSubstr("<row r=\"3\" ht=\"30\" customHeight=\"1\">"));
  }
  LoadedWorkbook loaded = LoadWorkbook(path);
  loaded.book->GetWorksheet(1)->SetRowHeight(2, 2, 43.5);
  SaveWorkbook(*loaded.book, folder_ / "set.xlsx");
  EXPECT_THAT(xlsx::PackageReader(folder_ / "set.xlsx").Read("xl/worksheets/sheet1.xml"),
              ::testing::HasSubstr("<row r=\"2\" ht=\"43.5\" customHeight=\"1\">"));
}

// A cell of another program's book keeps what it holds, whichever way its sheet is read:
// empty text, which is no blank to the host (ISBLANK, COUNTA), stays text, and the Boolean
// constants written as calls stay formulas, computed; each is saved as it was read.
TEST_F(WorkbookFileTest, ACellKeepsEmptyTextAndBooleanFormulasThroughASave) {
  auto ours = Workbook::Create("Book1");
  ours->GetWorksheet(1)->Cells(1, 1).SetConstant("x");
  SaveWorkbook(*ours, folder_ / "ours.xlsx");
  xlsx_test::Parts parts = xlsx_test::ReadParts(folder_ / "ours.xlsx");
  const auto replace = [](std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace(parts["xl/sharedStrings.xml"], "<t>x</t>", "<t></t>");
  replace(parts["xl/worksheets/sheet1.xml"], "</sheetData>",
          "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t></t></is></c></row>"
          "<row r=\"3\"><c r=\"A3\" t=\"str\"><v></v></c></row>"
          "<row r=\"4\"><c r=\"A4\" t=\"b\"><f>TRUE()</f><v>1</v></c></row>"
          "<row r=\"5\"><c r=\"A5\" t=\"b\"><f>FALSE()</f><v>0</v></c></row>"
          "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"/></row></sheetData>");
  xlsx_test::WriteParts(parts, folder_ / "other.xlsx");

  struct Case {
    const char* label;
    int row;
    Variant value;
    const char* formula;  // none for a constant
  };
  const Case kCases[] = {
      {"an empty shared string", 1, Variant(std::string()), nullptr},
      {"an empty inline string", 2, Variant(std::string()), nullptr},
      {"an empty text value", 3, Variant(std::string()), nullptr},
      {"TRUE()", 4, Variant(true), "=TRUE()"},
      {"FALSE()", 5, Variant(false), "=FALSE()"},
      {"an inline string without its text", 6, Variant(), nullptr},
  };
  std::string path = folder_ / "other.xlsx";
  for (const char* read : {"as written", "saved again"}) {
    for (bool through_ranges : {false, true}) {
      LoadedWorkbook loaded =
          xlsx::LoadWorkbookWith(path, LoadOptions(), {.threads = 1, .through_ranges = through_ranges});
      xlsx_test::CalculateFull(loaded.book);
      EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
      const std::shared_ptr<Worksheet> sheet = loaded.book->GetWorksheet(1);
      for (const Case& c : kCases) {
        SCOPED_TRACE(fmt::format("{}, {}, {}", c.label, read, through_ranges ? "through ranges" : "decoded"));
        const Range cell = sheet->Cells(c.row, 1);
        EXPECT_EQ(cell.Value(), c.value);
        EXPECT_EQ(cell.Value().IsEmpty(), c.value.IsEmpty());
        EXPECT_EQ(cell.HasFormula(), c.formula != nullptr);
        if (c.formula != nullptr) EXPECT_EQ(cell.Formula(), Variant(c.formula));
      }
    }
    path = folder_ / "saved.xlsx";
    SaveWorkbook(*LoadWorkbook(folder_ / "other.xlsx").book, path);
  }
  const std::string saved = xlsx::PackageReader(path).Read("xl/worksheets/sheet1.xml");
  EXPECT_THAT(saved, ::testing::HasSubstr("<c r=\"A4\" t=\"b\"><f>TRUE()</f><v>1</v></c>"));
  EXPECT_THAT(saved, ::testing::HasSubstr("<c r=\"A3\" t=\"s\">"));
}

// An AutoFilter that keeps a list of values (the host's xlFilterValues) reads back with the
// whole list, and hides the same rows.
TEST_F(WorkbookFileTest, AFilterByAListOfValuesReadsBackWhole) {
  auto book = Workbook::Create("Book1");
  auto sheet = book->GetWorksheet(1);
  const char* categories[] = {"Category", "Food", "Rent", "Tax", "Bus", "food"};
  for (int row = 1; row <= 6; ++row) sheet->Cells(row, 1).SetValue(Variant(categories[row - 1]));
  VariantArray wanted(1, 3);
  wanted(1, 1) = Variant("Food");
  wanted(1, 2) = Variant("Rent");
  wanted(1, 3) = Variant("Bus");
  sheet->GetRange("A1:A6").AutoFilter(1, Variant(wanted), FilterOperator::FilterValues);
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
  ASSERT_TRUE(sheet->RowHidden(4));
  ASSERT_FALSE(sheet->RowHidden(6));

  SaveWorkbook(*book, folder_ / "filtered.xlsx");
  EXPECT_THAT(xlsx::PackageReader(folder_ / "filtered.xlsx").Read("xl/worksheets/sheet1.xml"),
              ::testing::HasSubstr("<filters><filter val=\"Food\"/><filter val=\"Rent\"/><filter val=\"Bus\"/>"
                                   "</filters>"));
  LoadedWorkbook loaded = LoadWorkbook(folder_ / "filtered.xlsx");
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*loaded.book)), std::vector<std::string>{});
  const ColumnFilter& filter = loaded.book->GetWorksheet(1)->AutoFilter()->filters[0];
  EXPECT_EQ(filter.op, FilterOperator::FilterValues);
  ASSERT_TRUE(filter.criteria1.IsArray());
  EXPECT_EQ(filter.criteria1.Array().Columns(), 3);
}

// What a protection says that the model does not enforce is kept as read: the
// workbook's windows and revision history locked, and a sheet's cells not to be selected.
TEST_F(WorkbookFileTest, ProtectionFlagsTheModelDoesNotEnforceSurviveASave) {
  auto book = Workbook::Create("Book1");
  book->Protect("", false, true);
  book->RestoreRevisionLock(true, "");
  ProtectionOptions options;
  options.no_selecting_locked_cells = true;
  book->GetWorksheet(1)->Protect("", options);
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
  SaveWorkbook(*book, folder_ / "locked.xlsx");
  LoadedWorkbook loaded = LoadWorkbook(folder_ / "locked.xlsx");
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*loaded.book)), std::vector<std::string>{});
  EXPECT_FALSE(loaded.book->ProtectStructure());
  EXPECT_TRUE(loaded.book->ProtectWindows());
  EXPECT_TRUE(loaded.book->LockRevision());
  EXPECT_TRUE(loaded.book->GetWorksheet(1)->Protection().no_selecting_locked_cells);
  EXPECT_FALSE(loaded.book->GetWorksheet(1)->Protection().no_selecting_unlocked_cells);
  loaded.book->Unprotect();
  EXPECT_FALSE(loaded.book->ProtectWindows());
}

// Dates are numbers under a date format in the file: a number under a date format comes
// back as a Date, a Date under "General" as a number, as the host reads them.
TEST_F(WorkbookFileTest, DatesFollowTheirFormats) {
  auto book = Workbook::Create("Book1");
  auto sheet = book->GetWorksheet(1);
  struct Case {
    const char* label;
    Variant value;
    const char* format;
    Variant expected;
  };
  const Case kCases[] = {
      {"date under a date format", Variant::Date(45000), "yyyy-mm-dd", Variant::Date(45000)},
      {"time under a time format", Variant::Date(0.5), "h:mm", Variant::Date(0.5)},
      {"elapsed hours", Variant(1.25), "[h]:mm", Variant::Date(1.25)},
      {"number under a date format", Variant(45000.0), "d-mmm-yy", Variant::Date(45000)},
      {"date under General", Variant::Date(45000), "General", Variant(45000.0)},
      {"number with a quoted d", Variant(5.0), "0 \"days\"", Variant(5.0)},
      {"number with a red colour", Variant(-5.0), "0;[Red]-0", Variant(-5.0)},
  };
  int row = 1;
  for (const Case& c : kCases) {
    sheet->Cells(row, 1).SetNumberFormat(c.format);
    sheet->Cells(row, 1).SetConstant(c.value);
    ++row;
  }
  SaveWorkbook(*book, folder_ / "dates.xlsx");
  LoadedWorkbook loaded = LoadWorkbook(folder_ / "dates.xlsx");
  auto again = loaded.book->GetWorksheet(1);
  row = 1;
  for (const Case& c : kCases) EXPECT_EQ(again->CellAt(row++, 1)->value, c.expected) << c.label;
}

// A book of the 1904 date system keeps its serials as the file holds them: its dates show
// and compute in that system, code reads the calendar day, the book opens without a
// notice, and a save keeps the system.
TEST_F(WorkbookFileTest, ABookOfThe1904DateSystemKeepsIt) {
  {
    auto made = Workbook::Create("Book1");
    Worksheet& sheet = *made->GetWorksheet(1);
    sheet.Cells(1, 1).SetNumberFormat("yyyy-mm-dd");
    sheet.Cells(1, 1).SetConstant(45000.0);
    sheet.Cells(1, 2).SetFormula("=A1+1");
    SaveWorkbook(*made, folder_ / "made.xlsx");
  }
  xlsx_test::Parts parts = xlsx_test::ReadParts(folder_ / "made.xlsx");
  std::string& workbook_part = parts.at("xl/workbook.xml");
  workbook_part.replace(workbook_part.find("<workbookPr"), 11, "<workbookPr date1904=\"1\"");
  xlsx_test::WriteParts(parts, folder_ / "1904.xlsx");

  auto open_and_check = [&](const std::string& path) {
    SCOPED_TRACE(path);
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_THAT(loaded.warnings, ::testing::IsEmpty());
    EXPECT_TRUE(loaded.book->Date1904());
    xlsx_test::CalculateFull(loaded.book);
    Worksheet& sheet = *loaded.book->GetWorksheet(1);
    EXPECT_EQ(sheet.Cells(1, 1).Text(), "2027-03-16");
    EXPECT_EQ(sheet.Cells(1, 1).Value(), Variant::Date(DateSerial(2027, 3, 16)));
    EXPECT_EQ(sheet.Cells(1, 1).Value2(), Variant(45000.0));
    EXPECT_EQ(sheet.Cells(1, 2).Value2(), Variant(45001.0));
    return loaded.book;
  };
  std::shared_ptr<Workbook> book = open_and_check(folder_ / "1904.xlsx");
  SaveWorkbook(*book, folder_ / "saved.xlsx");
  EXPECT_THAT(xlsx_test::ReadParts(folder_ / "saved.xlsx").at("xl/workbook.xml"),
              ::testing::HasSubstr("<workbookPr date1904=\"1\""));
  open_and_check(folder_ / "saved.xlsx");
}

// What a strict XML reader says of a part: "" when it is well-formed UTF-8 that holds only
// characters XML allows, raw or as character references.
std::string XmlFault(const std::string& content) {
  if (!IsValidUtf8(content)) return "not valid UTF-8";
  auto allowed = [](char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
  };
  for (size_t pos = 0; pos < content.size();) {
    size_t at = pos;
    if (!allowed(NextUtf8(content, pos))) return "a character XML forbids at offset " + std::to_string(at);
  }
  for (size_t at = content.find("&#"); at != std::string::npos; at = content.find("&#", at + 2)) {
    bool hex = content[at + 2] == 'x';
    unsigned long code = std::stoul(content.substr(at + (hex ? 3 : 2), 8), nullptr, hex ? 16 : 10);
    if (!allowed(static_cast<char32_t>(code)))
      return "a character reference XML forbids at offset " + std::to_string(at);
  }
  pugi::xml_document doc;
  pugi::xml_parse_result result = doc.load_buffer(content.data(), content.size(), pugi::parse_default);
  if (!result) return result.description();
  return "";
}

// Numbers are written in the shortest text that reads back as the same number; whole
// numbers below 1E15 as integers, larger ones in the exponent form.
TEST(OoxmlNumberTextTest, ShortestTextThatReadsBack) {
  const std::pair<double, const char*> kCases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {44123, "44123"},
      {-7, "-7"},
      {1.25, "1.25"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {1e-7, "1e-07"},
      {123456789012.5, "123456789012.5"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1000000000000000"},
      {1e16, "1e+16"},
      {-1e16, "-1e+16"},
  };
  for (const auto& [value, text] : kCases) EXPECT_EQ(xlsx::NumberText(value), text) << value;
}

// A package's part names in the order it holds them, and their contents.
std::pair<std::vector<std::string>, xlsx_test::Parts> PartsInOrder(const std::string& path) {
  return {xlsx::PackageReader(path).PartNames(), xlsx_test::ReadParts(path)};
}

// Sheets are written and deflated on several threads at once; the package holds the same
// parts, in the same order and with the same content, as when one thread writes them all
// in turn. The book's sheets share texts (numbered in the order the sheets first use
// them), carry styles, formats and formulas; one sheet is large enough to be deflated
// piece by piece while it is written.
TEST_F(WorkbookFileTest, SheetsWrittenOnSeveralThreadsMakeTheSerialWritersParts) {
  auto book = FeatureBook();
  book->Unprotect();
  for (int s = 1; s <= 5; ++s) {
    auto sheet = book->AddWorksheet(nullptr, book->GetWorksheet(static_cast<int>(book->Worksheets().size())));
    const int rows = s == 3 ? 6000 : 40 * s;
    VariantArray block(rows, 3);
    for (int r = 1; r <= rows; ++r) {
      block(r, 1) = Variant("Payee " + std::to_string((r * 7 + s) % 60));   // shared with other sheets
      block(r, 2) = Variant(fmt::format("memo {} of sheet {}", r % 9, s));  // this sheet's own
      block(r, 3) = Variant(r * 1.25 - s);
    }
    sheet->RangeOf(Area{1, 1, rows, 3}).SetValue(Variant(block));
    sheet->RangeOf(Area{1, 3, rows, 3}).SetNumberFormat("#,##0.00");
    sheet->RangeOf(Area{1, 4, rows, 4}).SetFormula(Variant("=C1*2&\" \"&B1"));
    sheet->RangeOf(Area{2, 5, 4, 5}).SetStyle("Amount");
    sheet->RangeOf(Area{5, 1, 5, 1}).SetRowHeight(30);
  }
  book->Protect("", true);
  SaveOptions serial;
  serial.threads = 1;
  WriteWorkbookFile(*book, folder_ / "serial.xlsx", serial);
  const auto expected = PartsInOrder(folder_ / "serial.xlsx");
  ASSERT_GT(expected.second.at("xl/worksheets/sheet7.xml").size(), size_t{1} << 20);

  // The shared strings are numbered in the order that reading the sheets one after
  // another, row by row, first meets them.
  std::vector<std::string> first_use;
  std::set<std::string> seen;
  for (const auto& sheet : book->Worksheets())
    for (const auto& [row, entries] : sheet->Store().Rows())
      for (const CellStore::Entry& entry : entries)
        if (!entry.cell.HasFormula() && entry.cell.value.IsString() && seen.insert(entry.cell.value.String()).second)
          first_use.push_back(ValidUtf8(entry.cell.value.String()));
  pugi::xml_document strings;
  const std::string& sst = expected.second.at("xl/sharedStrings.xml");
  ASSERT_TRUE(strings.load_buffer(sst.data(), sst.size()));
  std::vector<std::string> numbered;
  for (pugi::xml_node item : strings.child("sst").children("si"))
    numbered.push_back(xlsx::UnescapeOoxml(item.child_value("t")));
  EXPECT_EQ(numbered, first_use);

  for (unsigned threads : {0u, 2u, 3u}) {
    SaveOptions parallel;
    parallel.threads = threads;
    WriteWorkbookFile(*book, folder_ / "parallel.xlsx", parallel);
    const auto written = PartsInOrder(folder_ / "parallel.xlsx");
    EXPECT_EQ(written.first, expected.first) << threads << " threads";
    for (const auto& [part, content] : expected.second)
      EXPECT_TRUE(written.second.at(part) == content) << part << " differs with " << threads << " threads";
  }
}

// Texts of every kind that XML cannot carry as they are still give well-formed parts, and
// come back as they went in (bytes that are not UTF-8 as U+FFFD).
TEST_F(WorkbookFileTest, EveryPartIsWellFormedWhateverTheTexts) {
  auto book = Workbook::Create("texts.xlsx");
  auto sheet = book->GetWorksheet(1);
  const std::string kTexts[] = {
      "bell\x07, vertical tab\x0B, escape\x1B",
      "non-characters \xEF\xBF\xBE and \xEF\xBF\xBF",
      "Caf\xE9 in another code page",
      "stray \x80\xFF bytes",
      "tab\tline\nreturn\r",
      "_x0041_ and _x00",
      "\xF0\x9F\x92\xB6 \xE2\x82\xAC",
  };
  int row = 30;
  for (const std::string& text : kTexts) {
    sheet->Cells(row, 1).SetConstant(Variant(text));
    sheet->Cells(row, 2).SetFormula(Variant("=\"" + text + "\""));
    sheet->SetCachedValue(row, 2, Variant(text));
    // In an attribute, too: a validation's message, where a line break is common.
    ValidationRule message;
    message.formula1 = "Yes,No";
    message.error_message = text;
    sheet->Cells(row, 3).SetValidation(message);
    ++row;
  }
  ValidationRule rule;
  rule.formula1 = "Yes,No";
  rule.input_title = "Title \xFF\x01";
  rule.input_message = "Message \xEF\xBF\xBF\xC3";
  sheet->Cells(40, 1).SetValidation(rule);
  const std::string path = folder_ / "texts.xlsx";
  SaveWorkbook(*book, path);

  xlsx::PackageReader package(path);
  for (const std::string& part : package.PartNames()) EXPECT_EQ(XmlFault(package.Read(part)), "") << part;

  LoadedWorkbook loaded = LoadWorkbook(path);
  auto again = loaded.book->GetWorksheet(1);
  row = 30;
  for (const std::string& text : kTexts) {
    EXPECT_EQ(again->Cells(row, 1).Value(), Variant(ValidUtf8(text))) << text;
    EXPECT_EQ(again->Cells(row, 2).Value(), Variant(ValidUtf8(text))) << text;
    std::optional<ValidationRule> message = again->ValidationAt(row, 3);
    ASSERT_TRUE(message.has_value()) << text;
    EXPECT_EQ(message->error_message, ValidUtf8(text)) << text;
    ++row;
  }
  std::optional<ValidationRule> read = again->ValidationAt(40, 1);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->input_title, "Title \xEF\xBF\xBD\x01");
  EXPECT_EQ(read->input_message, "Message \xEF\xBF\xBF\xEF\xBF\xBD");
}

// Parts the model does not hold (an add-in's Ribbon definition and pictures) travel in the
// package as given, related from the package root and typed by their extension, and leave
// the book that is read back as it was.
TEST_F(WorkbookFileTest, ExtraPartsAreWrittenWithTheirRelationshipsAndContentTypes) {
  auto book = FeatureBook();
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
  const std::string picture("\x89PNG\r\n\x1A\n\0\xFF", 10);
  SaveOptions options;
  options.extra_parts = {{"custom/part.xml", "<part/>"}, {"custom/images/a&b.png", picture}};
  options.package_relationships = {{"rIdExtra", "urn:example:extra", "custom/part.xml"}};
  options.default_content_types = {{"png", "image/png"}};
  const std::string path = folder_ / "Extra.xlsx";
  WriteWorkbookFile(*book, path, options);

  const auto [order, parts] = PartsInOrder(path);
  ASSERT_GE(order.size(), size_t{3});
  EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()),
            (std::vector<std::string>{"custom/part.xml", "custom/images/a&b.png"}));
  EXPECT_EQ(parts.at("custom/part.xml"), "<part/>");
  EXPECT_TRUE(parts.at("custom/images/a&b.png") == picture);

  pugi::xml_document rels;
  ASSERT_TRUE(rels.load_string(parts.at("_rels/.rels").c_str()));
  std::vector<std::string> targets;
  for (pugi::xml_node rel : rels.child("Relationships").children("Relationship"))
    targets.push_back(fmt::format("{} {} {}", rel.attribute("Id").value(), rel.attribute("Type").value(),
                                  rel.attribute("Target").value()));
  ASSERT_EQ(targets.size(), size_t{2});
  EXPECT_THAT(targets[0], ::testing::StartsWith("rId1 "));
  EXPECT_EQ(targets[1], "rIdExtra urn:example:extra custom/part.xml");

  pugi::xml_document types;
  ASSERT_TRUE(types.load_string(parts.at("[Content_Types].xml").c_str()));
  EXPECT_STREQ(
      types.child("Types").find_child_by_attribute("Default", "Extension", "png").attribute("ContentType").value(),
      "image/png");

  LoadedWorkbook loaded = LoadWorkbook(path);
  EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*loaded.book)), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
