// Interoperability with another spreadsheet program: LibreOffice Calc, run headless,
// computes our saved formulas to the values our calculation engine gives them, and a book
// it re-saved opens in the model with its names, formulas, styles and validation.
//
// LibreOffice is installed from Debian when it is missing (as root); the tests are
// skipped, with the reason, only when that fails. LibreOffice starts twice per run: once
// for the CSV conversion and once for the re-save.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/sheets/cell_move.h"
#include "platform/values/conversions.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {
namespace {

using xlsx_test::RunSoffice;
using xlsx_test::TempFolder;

struct FormulaCase {
  const char* formula;
};
// Every formula stands in column A of the first sheet; its inputs on "My Data".
const FormulaCase kFormulas[] = {
    {"='My Data'!A1+'My Data'!A2"},
    {"=SUM('My Data'!A1:A3)"},
    {"=ROUND(10/3,2)"},
    {"=IF('My Data'!A1>0,\"pos\",\"neg\")"},
    {"=LEFT(\"Velmora\",3)&MID(\"Accounts\",2,3)&RIGHT(\"abc\",2)"},
    {"=LEN('My Data'!B1)"},
    {"=FIND(\"c\",\"abc\")"},
    {"=MAX('My Data'!A1:A3)-MIN('My Data'!A1:A3)"},
    {"=AND(TRUE,NOT(FALSE),OR(FALSE,'My Data'!A1=1))"},
    {"=SUMIF('My Data'!A1:A3,\">1\")"},
    {"=SUBTOTAL(9,'My Data'!A1:A3)"},
    {"=ISNUMBER('My Data'!B1)"},
    {"=totalData*2"},
    {"='My Data'!A1/0"},
    {"=ISERROR(1/0)"},
    {"=IF(TRUE(),NOT(FALSE()))"},
    {"=-2^2+3*4-5/2"},
    {"='My Data'!A4"},
    {"=A1+A2"},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One CSV field per line (column A only): quotes removed.
std::vector<std::string> FirstColumn(const std::string& csv) {
  std::vector<std::string> fields;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    fields.push_back(line);
  }
  return fields;
}

// What LibreOffice's CSV shows for a value under "General".
std::string CsvText(const Variant& value) {
  if (value.IsBoolean()) return value.Boolean() ? "TRUE" : "FALSE";
  if (value.IsError()) return std::string(ErrorText(value.Error()));
  if (value.IsNumeric()) return FormatInvariant(value.Number());
  if (value.IsString()) return value.String();
  return "";
}

std::string Describe(const ValidationRule& r) {
  return fmt::format(
      "type {} alert {} op {} f1 '{}' f2 '{}' blank {} dropdown {} input {} error {} '{}' '{}' '{}' '{}'",
      static_cast<int>(r.type), static_cast<int>(r.alert_style), static_cast<int>(r.op), r.formula1, r.formula2,
      r.ignore_blank, r.in_cell_dropdown, r.show_input, r.show_error, r.input_title, r.input_message, r.error_title,
      r.error_message);
}

// The fields of one CSV column, line by line ("" past a line's end); no field holds a comma.
std::vector<std::string> CsvColumn(const std::string& csv, size_t column) {
  std::vector<std::string> fields;
  for (const std::string& line : FirstColumn(csv)) {
    size_t start = 0;
    for (size_t i = 0; i < column && start != std::string::npos; ++i) {
      start = line.find(',', start);
      if (start != std::string::npos) ++start;
    }
    fields.push_back(start == std::string::npos ? "" : line.substr(start, line.find(',', start) - start));
  }
  return fields;
}

// A block of an array formula or data table at `address`, as a file gives it, with its
// figures row by row.
void PutBlock(Worksheet& sheet, const std::string& address, FormulaBlock::Kind kind, const std::string& text,
              const std::vector<double>& figures) {
  const Area area = sheet.GetRange(address).FirstArea();
  auto block = std::make_shared<FormulaBlock>();
  block->kind = kind;
  block->rows = area.Rows();
  block->columns = area.Columns();
  const Formula formula = Formula::ParseA1("=" + text, sheet.ContextAt(area.top, area.left));
  size_t next = 0;
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column)
      sheet.RestoreOpaqueFormula(row, column, formula.InBlock({block, row - area.top, column - area.left}),
                                 figures.at(next++));
}

// Makes `change` to `book` with an engine following it, as the application does, and
// saves it as `path`.
void ChangeAndSave(const std::shared_ptr<Workbook>& book, const std::function<void(Workbook&)>& change,
                   const std::string& path) {
  WorkbookRegistry open_books;
  CalculationEngine engine(open_books);
  open_books.Add(book);
  engine.Attach(*book);
  change(*book);
  WriteWorkbookFile(*book, path);
  engine.Detach(*book);
}

class LibreOfficeTest : public ::testing::Test {
 protected:
  // As wide as LibreOffice makes columns without a width of their own.
  static constexpr double kWideStandardWidth = 10.82;

  // Installs LibreOffice when needed, saves both books and converts them, once.
  static void SetUpTestSuite() {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
      int rc = ::geteuid() != 0 ? -1
                                : std::system(
                                      "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "
                                      "libreoffice-calc-nogui > /tmp/velmora-libreoffice-install.log 2>&1");
      if (rc != 0 || std::system("command -v soffice > /dev/null 2>&1") != 0) {
        skip_reason_ =
            "LibreOffice Calc is missing and installing libreoffice-calc-nogui failed "
            "(root needed; log in /tmp/velmora-libreoffice-install.log)";
        return;
      }
    }
    folder_ = std::make_unique<TempFolder>();
    const std::string& dir = folder_->path();

    // The formula book, computed by our engine.
    calc_book_ = Workbook::Create("calc.xlsx", SheetLimits::Modern(), 2);
    auto formulas = calc_book_->GetWorksheet(1);
    auto data = calc_book_->GetWorksheet(2);
    formulas->SetName("Formulas");
    data->SetName("My Data");
    data->Cells(1, 1).SetValue(1.0);
    data->Cells(2, 1).SetValue(2.0);
    data->Cells(3, 1).SetValue(3.0);
    data->Cells(4, 1).SetConstant("text");
    data->Cells(1, 2).SetConstant("hello");
    calc_book_->WorkbookNames().Add("totalData", "='My Data'!$A$1:$A$3");
    calc_book_->WorkbookNames().Item("totalData")->SetRefersTo("=SUM('My Data'!$A$1:$A$3)");
    int row = 1;
    for (const FormulaCase& c : kFormulas) formulas->Cells(row++, 1).SetFormula(Variant(c.formula));
    xlsx_test::CalculateFull(calc_book_);
    SaveOptions recalc;
    recalc.full_calc_on_load = true;  // LibreOffice computes, rather than showing our values
    WriteWorkbookFile(*calc_book_, dir + "/calc.xlsx", recalc);

    // An array formula another program wrote, which the model keeps: A3 holds
    // {=SUM(A1:A2*A1:A2)} with A1 = 2 and A2 = 3, opened and saved by the model.
    auto array_book = Workbook::Create("array.xlsx", SheetLimits::Modern(), 1);
    array_book->GetWorksheet(1)->Cells(1, 1).SetConstant(2.0);
    array_book->GetWorksheet(1)->Cells(2, 1).SetConstant(3.0);
    WriteWorkbookFile(*array_book, dir + "/written.xlsx");
    xlsx_test::Parts parts = xlsx_test::ReadParts(dir + "/written.xlsx");
    std::string& array_sheet = parts["xl/worksheets/sheet1.xml"];
    array_sheet.replace(array_sheet.find("</sheetData>"), 0,
                        "<row r=\"3\"><c r=\"A3\"><f t=\"array\" ref=\"A3\">SUM(A1:A2*A1:A2)</f><v>13</v></c></row>");
    xlsx_test::WriteParts(parts, dir + "/written.xlsx");
    WriteWorkbookFile(*LoadWorkbook(dir + "/written.xlsx").book, dir + "/array.xlsx", recalc);

    // Columns without a width of their own, at a width of the sheet's own.
    auto widths = Workbook::Create("widths.xlsx", SheetLimits::Modern(), 1);
    widths->GetWorksheet(1)->SetStandardWidth(kWideStandardWidth);
    widths->GetWorksheet(1)->Cells(1, 3).SetValue(1.0);
    WriteWorkbookFile(*widths, dir + "/widths.xlsx");
    // What another program wrote and the model opens and saves as read: columns without a
    // width of their own at a base width of 10, and in B1 the formula of a block A1:B1 that
    // does not begin there, with its figure 3, beside A1 = 2. As written and as saved.
    auto foreign = Workbook::Create("foreign.xlsx", SheetLimits::Modern(), 1);
    foreign->GetWorksheet(1)->Cells(1, 1).SetConstant(2.0);
    WriteWorkbookFile(*foreign, dir + "/written.xlsx");
    xlsx_test::Parts foreign_parts = xlsx_test::ReadParts(dir + "/written.xlsx");
    std::string& foreign_sheet = foreign_parts["xl/worksheets/sheet1.xml"];
    foreign_sheet.replace(foreign_sheet.find("<sheetFormatPr ") + 15, 0, "baseColWidth=\"10\" ");
    foreign_sheet.replace(foreign_sheet.find("</row>"), 0,
                          "<c r=\"B1\"><f t=\"array\" ref=\"A1:B1\">1+2</f><v>3</v></c>");
    xlsx_test::WriteParts(foreign_parts, dir + "/foreign.xlsx");
    WriteWorkbookFile(*LoadWorkbook(dir + "/foreign.xlsx").book, dir + "/foreign-saved.xlsx");
    // {=C1:C3*2} over A1:A3 and their SUM in A4, opened, C1:C3 cut to J1, and saved.
    auto moved_book = Workbook::Create("moved.xlsx", SheetLimits::Modern(), 1);
    for (int row = 1; row <= 3; ++row) moved_book->GetWorksheet(1)->Cells(row, 3).SetConstant(double(row));
    moved_book->GetWorksheet(1)->Cells(4, 1).SetFormula(Variant("=SUM(A1:A3)"));
    WriteWorkbookFile(*moved_book, dir + "/written.xlsx");
    parts = xlsx_test::ReadParts(dir + "/written.xlsx");
    std::string& moved_sheet = parts["xl/worksheets/sheet1.xml"];
    moved_sheet.replace(moved_sheet.find("<c r=\"C1\""), 0,
                        "<c r=\"A1\"><f t=\"array\" ref=\"A1:A3\">C1:C3*2</f><v>2</v></c>");
    moved_sheet.replace(moved_sheet.find("<c r=\"C2\""), 0, "<c r=\"A2\"><v>4</v></c>");
    moved_sheet.replace(moved_sheet.find("<c r=\"C3\""), 0, "<c r=\"A3\"><v>6</v></c>");
    xlsx_test::WriteParts(parts, dir + "/written.xlsx");
    auto moved = LoadWorkbook(dir + "/written.xlsx").book;
    moved->GetWorksheet(1)->GetRange("C1:C3").Cut(moved->GetWorksheet(1)->GetRange("J1"));
    WriteWorkbookFile(*moved, dir + "/moved.xlsx", recalc);

    WriteWorkbookFile(*xlsx_test::FeatureBook(), dir + "/features.xlsx");
    auto twelve = Workbook::Create("twelve.xlsx", SheetLimits::Modern(), 12);
    for (int sheet = 1; sheet <= 12; ++sheet) twelve->GetWorksheet(sheet)->Cells(1, 1).SetValue(double(sheet));
    WriteWorkbookFile(*twelve, dir + "/twelve.xlsx");
    // A book whose A1 is filled in its theme's accent 6, opened and saved by the model.
    auto themed = Workbook::Create("themed.xlsx", SheetLimits::Modern(), 1);
    themed->GetWorksheet(1)->Cells(1, 1).SetInteriorColor(0x0000FF);
    WriteWorkbookFile(*themed, dir + "/written.xlsx");
    parts = xlsx_test::ReadParts(dir + "/written.xlsx");
    std::string& styles = parts["xl/styles.xml"];
    styles.replace(styles.find("rgb=\"FFFF0000\""), std::string_view("rgb=\"FFFF0000\"").size(), "theme=\"9\"");
    xlsx_test::AddOfficeTheme(parts);
    xlsx_test::WriteParts(parts, dir + "/written.xlsx");
    WriteWorkbookFile(*LoadWorkbook(dir + "/written.xlsx").book, dir + "/themed.xlsx");
    // A2 holds =COMBIN(A1,2) as another program wrote it, with its figure 10 for A1 = 5,
    // and A3 =A2+1; opened in the model, A1 becomes 9 and the book is saved.
    auto stale = Workbook::Create("stale.xlsx", SheetLimits::Modern(), 1);
    stale->GetWorksheet(1)->Cells(1, 1).SetConstant(5.0);
    WriteWorkbookFile(*stale, dir + "/written.xlsx");
    parts = xlsx_test::ReadParts(dir + "/written.xlsx");
    std::string& stale_sheet = parts["xl/worksheets/sheet1.xml"];
    stale_sheet.replace(stale_sheet.find("</sheetData>"), 0,
                        "<row r=\"2\"><c r=\"A2\"><f>COMBIN(A1,2)</f><v>10</v></c></row>"
                        "<row r=\"3\"><c r=\"A3\"><f>A2+1</f><v>11</v></c></row>");
    xlsx_test::WriteParts(parts, dir + "/written.xlsx");
    {
      WorkbookRegistry open_books;
      CalculationEngine engine(open_books);
      std::shared_ptr<Workbook> opened = LoadWorkbook(dir + "/written.xlsx").book;
      open_books.Add(opened);
      engine.Attach(*opened);
      opened->GetWorksheet(1)->Cells(1, 1).SetConstant(9.0);
      WriteWorkbookFile(*opened, dir + "/stale.xlsx");
      engine.Detach(*opened);
    }
    // Blocks whose figures the model keeps, changed, saved and shown by LibreOffice as it
    // shows a file's values. {=SUM(Current!E11:E13*1)} on Notes (1565.8) and its plain
    // SUM, after rows are inserted into the range and filled, as a statement loads.
    auto stale_block = Workbook::Create("staleblock.xlsx", SheetLimits::Modern(), 2);
    stale_block->GetWorksheet(1)->SetName("Notes");
    stale_block->GetWorksheet(2)->SetName("Current");
    const double current[] = {500, 565.8, 500};
    for (int row = 11; row <= 13; ++row) stale_block->GetWorksheet(2)->Cells(row, 5).SetValue(current[row - 11]);
    PutBlock(*stale_block->GetWorksheet(1), "A1", FormulaBlock::Kind::Array, "SUM(Current!E11:E13*1)", {1565.8});
    stale_block->GetWorksheet(1)->Cells(2, 1).SetFormula(Variant("=SUM(Current!E11:E13)"));
    ChangeAndSave(
        stale_block,
        [](Workbook& book) {
          Worksheet& sheet = *book.GetWorksheet(2);
          sheet.InsertRows(12, 2);
          sheet.Cells(12, 5).SetValue(1000.0);
          sheet.Cells(13, 5).SetValue(650.0);
        },
        dir + "/staleblock.xlsx");
    // {=A1:A2*2} in C2:C3 (2, 4) for A1 1, A2 2, cut with A2 to E5: it reads A1 and an
    // empty A2.
    auto carried = Workbook::Create("carried.xlsx", SheetLimits::Modern(), 1);
    carried->GetWorksheet(1)->Cells(1, 1).SetValue(1.0);
    carried->GetWorksheet(1)->Cells(2, 1).SetValue(2.0);
    PutBlock(*carried->GetWorksheet(1), "C2:C3", FormulaBlock::Kind::Array, "A1:A2*2", {2.0, 4.0});
    ChangeAndSave(
        carried,
        [](Workbook& book) {
          Worksheet& sheet = *book.GetWorksheet(1);
          sheet.GetRange("A2:C3").Cut(sheet.GetRange("E5"));
        },
        dir + "/carried.xlsx");
    // D5 =ROUND(E6/3,2), E6 =B6*2, B6 1.5, {=D5:D6*2} in F5:F6 (2, 0): C5:E7 cut to B4,
    // and the cut taken back.
    auto undone = Workbook::Create("undone.xlsx", SheetLimits::Modern(), 1);
    Worksheet& undone_sheet = *undone->GetWorksheet(1);
    undone_sheet.Cells(6, 2).SetValue(1.5);
    undone_sheet.Cells(6, 5).SetFormula(Variant("=B6*2"));
    undone_sheet.Cells(5, 4).SetFormula(Variant("=ROUND(E6/3,2)"));
    PutBlock(undone_sheet, "F5:F6", FormulaBlock::Kind::Array, "D5:D6*2", {2.0, 0.0});
    ChangeAndSave(
        undone,
        [](Workbook& book) {
          Worksheet& sheet = *book.GetWorksheet(1);
          CellMove cut(sheet.GetRange("C5:E7"), sheet.GetRange("B4"), WriteOrigin::User);
          cut.Make();
          cut.PutBack();
        },
        dir + "/undone.xlsx");
    // A2 2 goes into A1 for each of 1, 2, 3 down C2:C4; D1 =A1*10; D2:D4 {=TABLE(,A1)}
    // (10, 20, 30); 5 typed over 2 in C3.
    auto table = Workbook::Create("table.xlsx", SheetLimits::Modern(), 1);
    Worksheet& table_sheet = *table->GetWorksheet(1);
    table_sheet.Cells(1, 1).SetValue(2.0);
    table_sheet.Cells(1, 4).SetFormula(Variant("=A1*10"));
    for (int row = 2; row <= 4; ++row) table_sheet.Cells(row, 3).SetValue(double(row - 1));
    PutBlock(table_sheet, "D2:D4", FormulaBlock::Kind::DataTable, "TABLE(,A1)", {10.0, 20.0, 30.0});
    ChangeAndSave(
        table, [](Workbook& book) { book.GetWorksheet(1)->Cells(3, 3).SetValue(5.0); }, dir + "/table.xlsx");
    // A book that reads Source.xlsx through a link, opened alone, changed elsewhere and
    // saved; Source.xlsx is nowhere, so only the link's figures can give the values.
    std::shared_ptr<Workbook> linked = LoadWorkbook(xlsx_test::LinkedBook(*folder_)).book;
    linked->GetWorksheet(1)->Cells(6, 1).SetValue(5.0);
    SaveWorkbook(*linked, dir + "/linked-saved.xlsx", recalc);
    // A book that read Source.xlsx, typed in the session while it was open showing 150,
    // and saved after Source.xlsx, never saved, closed; and a book that reads two books of
    // one file name in two folders, saved.
    {
      WorkbookRegistry open_books;
      CalculationEngine engine(open_books);
      auto source = Workbook::Create("Source.xlsx");
      source->GetWorksheet(1)->SetName("Data");
      source->GetWorksheet(1)->Cells(1, 1).SetValue(150.0);
      auto kept = Workbook::Create("kept.xlsx");
      for (const auto& book : {source, kept}) {
        open_books.Add(book);
        engine.Attach(*book);
      }
      kept->GetWorksheet(1)->Cells(1, 1).SetFormula(Variant("=[Source.xlsx]Data!A1"));
      kept->GetWorksheet(1)->Cells(2, 1).SetFormula(Variant("=[Source.xlsx]Data!A1*2"));
      KeepLinksTo(*source);
      engine.Detach(*source);
      open_books.Remove(*source);
      source->Close();
      engine.CalculateFull();
      SaveWorkbook(*kept, dir + "/kept.xlsx", recalc);
      engine.Detach(*kept);
    }
    SaveWorkbook(*LoadWorkbook(xlsx_test::TwoSourcesOfOneName(*folder_)).book, dir + "/years.xlsx", recalc);
    // A book that reads names of Source.xlsx, Total and Rate, as LibreOffice writes them in
    // the link part, saved opened alone, and saved with a Source.xlsx of other figures open.
    const std::string names_path = xlsx_test::LinkedBook(
        *folder_, "names.xlsx", xlsx_test::NamesLinkPart("Data", "[1]Data!$A$1:$A$3", "[1]Data!$B$1"), "Source.xlsx",
        xlsx_test::kNamesRows);
    SaveWorkbook(*LoadWorkbook(names_path).book, dir + "/names-alone.xlsx", recalc);
    {
      std::shared_ptr<Workbook> names = LoadWorkbook(names_path).book;
      std::shared_ptr<Workbook> source = xlsx_test::NamesSource();
      WorkbookRegistry open_books;
      open_books.Add(names);
      open_books.Add(source);
      CalculationEngine engine(open_books);
      engine.Attach(*names);
      engine.Attach(*source);
      SaveWorkbook(*names, dir + "/names-open.xlsx", recalc);
      engine.Detach(*names);
      engine.Detach(*source);
    }
    // dst/typed.xlsx, typed in the session with src/Source.xlsx open (NamesSource's: Data!A1
    // 11, Total 66, Rate 1.5): A1:A3 read Data!A1 by the path from dst, by the name and by
    // the whole path; A4 =SUM(Source.xlsx!Total), A5 =Source.xlsx!Rate*B5 with B5 2.
    // Source.xlsx is written nowhere: only the link's figures can give the values.
    {
      std::filesystem::create_directories(dir + "/dst");
      std::shared_ptr<Workbook> source = xlsx_test::NamesSource();
      source->SetFileName(dir + "/src", "Source.xlsx");
      auto typed = Workbook::Create("typed.xlsx");
      typed->SetFileName(dir + "/dst", "typed.xlsx");
      WorkbookRegistry open_books;
      open_books.Add(typed);
      open_books.Add(source);
      CalculationEngine engine(open_books);
      engine.Attach(*typed);
      engine.Attach(*source);
      Worksheet& sheet = *typed->GetWorksheet(1);
      const std::string spellings[] = {"='../src/[Source.xlsx]Data'!A1", "=[Source.xlsx]Data!A1",
                                       "='" + dir + "/src/[Source.xlsx]Data'!A1", "=SUM(Source.xlsx!Total)",
                                       "=Source.xlsx!Rate*B5"};
      for (int row = 1; row <= 5; ++row) sheet.Cells(row, 1).SetFormula(Variant(spellings[row - 1]));
      sheet.Cells(5, 2).SetValue(2.0);
      SaveWorkbook(*typed, dir + "/dst/typed.xlsx", recalc);
      engine.Detach(*typed);
      engine.Detach(*source);
    }
    // y/pasted.xlsx, into which A1:A2 of x/reader.xlsx were copied: =[Source.xlsx]Data!A1*2
    // and =SUM([Source.xlsx]!Total)/6, read through reader's link to x/Source.xlsx
    // (NamesSource's: Data!A1 11, Total 66), closed before the copy and written nowhere.
    {
      std::filesystem::create_directories(dir + "/y");
      std::shared_ptr<Workbook> source = xlsx_test::NamesSource();
      source->SetFileName(dir + "/x", "Source.xlsx");
      auto reader = Workbook::Create("reader.xlsx");
      reader->SetFileName(dir + "/x", "reader.xlsx");
      auto pasted = Workbook::Create("pasted.xlsx");
      pasted->SetFileName(dir + "/y", "pasted.xlsx");
      WorkbookRegistry open_books;
      CalculationEngine engine(open_books);
      for (const auto& book : {source, reader, pasted}) {
        open_books.Add(book);
        engine.Attach(*book);
      }
      reader->GetWorksheet(1)->Cells(1, 1).SetFormula(Variant("=[Source.xlsx]Data!A1*2"));
      reader->GetWorksheet(1)->Cells(2, 1).SetFormula(Variant("=SUM([Source.xlsx]!Total)/6"));
      KeepLinksTo(*source);
      engine.Detach(*source);
      open_books.Remove(*source);
      source->Close();
      reader->GetWorksheet(1)->GetRange("A1:A2").CopyTo(pasted->GetWorksheet(1)->Cells(1, 1), PasteType::All);
      engine.CalculateFull();
      SaveWorkbook(*pasted, dir + "/y/pasted.xlsx", recalc);
      engine.Detach(*reader);
      engine.Detach(*pasted);
    }
    // c/unknown.xlsx and c/known.xlsx: Source.xlsx (NamesSource's, beside them) closed,
    // its link recording Data!A1 alone, =[Source.xlsx]Data!A1, =[Source.xlsx]Data!A3,
    // =SUM([Source.xlsx]Data!A1:A3) and =SUM(Other.xlsx!Total) (a book neither open nor
    // linked); known.xlsx saved once Source.xlsx and Other.xlsx (another NamesSource) were
    // open and closed again: 11, 33, 66, 66.
    {
      std::filesystem::create_directories(dir + "/c");
      const auto book_at = [&](const char* name) {
        std::shared_ptr<Workbook> book = xlsx_test::NamesSource();
        book->SetFileName(dir + "/c", name);
        return book;
      };
      auto reader = Workbook::Create("unknown.xlsx");
      reader->SetFileName(dir + "/c", "unknown.xlsx");
      WorkbookRegistry open_books;
      CalculationEngine engine(open_books);
      const auto open = [&](const std::shared_ptr<Workbook>& book) {
        open_books.Add(book);
        engine.Attach(*book);
      };
      const auto close = [&](const std::shared_ptr<Workbook>& book) {
        KeepLinksTo(*book);
        engine.Detach(*book);
        open_books.Remove(*book);
        book->Close();
      };
      open(reader);
      std::shared_ptr<Workbook> source = book_at("Source.xlsx");
      open(source);
      Worksheet& sheet = *reader->GetWorksheet(1);
      sheet.Cells(1, 1).SetFormula(Variant("=[Source.xlsx]Data!A1"));
      close(source);
      sheet.Cells(2, 1).SetFormula(Variant("=[Source.xlsx]Data!A3"));
      sheet.Cells(3, 1).SetFormula(Variant("=SUM([Source.xlsx]Data!A1:A3)"));
      sheet.Cells(4, 1).SetFormula(Variant("=SUM(Other.xlsx!Total)"));
      engine.CalculateFull();
      SaveWorkbook(*reader, dir + "/c/unknown.xlsx", recalc);
      for (const char* name : {"Source.xlsx", "Other.xlsx"}) {
        std::shared_ptr<Workbook> book = book_at(name);
        open(book);
        engine.CalculateFull();
        close(book);
      }
      engine.CalculateFull();
      SaveWorkbook(*reader, dir + "/c/known.xlsx", recalc);
      engine.Detach(*reader);
      // c/r.xlsx: =[Closed.xlsx]Data!A1 and =SUM(Closed.xlsx!Total), typed with no
      // book of that name open or linked, so that its link lists the sheet and the name
      // with nothing known of them.
      auto closed = Workbook::Create("r.xlsx");
      closed->SetFileName(dir + "/c", "r.xlsx");
      open(closed);
      closed->GetWorksheet(1)->Cells(1, 1).SetFormula(Variant("=[Closed.xlsx]Data!A1"));
      closed->GetWorksheet(1)->Cells(2, 1).SetFormula(Variant("=SUM(Closed.xlsx!Total)"));
      engine.CalculateFull();
      SaveWorkbook(*closed, dir + "/c/r.xlsx", recalc);
      engine.Detach(*closed);
    }
    // Books that read two links, the part of the first, or of the second, missing: saved,
    // the link keeps its place, or is left out at the end.
    for (const int missing : {1, 2}) {
      const std::string path = xlsx_test::BookWithAMissingLinkPart(*folder_, "missing.xlsx", missing);
      SaveWorkbook(*LoadWorkbook(path).book, fmt::format("{}/missing{}.xlsx", dir, missing), recalc);
    }
    std::filesystem::create_directory(dir + "/resaved");
    // LibreOffice shows no figure of a data table but one it computes: the table's book
    // goes with those it recalculates.
    if (!RunSoffice(dir,
                    "--convert-to csv calc.xlsx array.xlsx moved.xlsx linked-saved.xlsx foreign.xlsx "
                    "foreign-saved.xlsx kept.xlsx years.xlsx names-alone.xlsx names-open.xlsx missing1.xlsx "
                    "missing2.xlsx table.xlsx dst/typed.xlsx y/pasted.xlsx c/unknown.xlsx c/known.xlsx c/r.xlsx") ||
        !RunSoffice(dir, "--convert-to csv stale.xlsx staleblock.xlsx carried.xlsx undone.xlsx", false) ||
        !RunSoffice(dir,
                    "--convert-to xlsx --outdir resaved features.xlsx twelve.xlsx themed.xlsx widths.xlsx foreign.xlsx "
                    "foreign-saved.xlsx"))
      failure_ = "soffice failed: " + ReadFile(dir + "/soffice.log");
  }
  static void TearDownTestSuite() {
    calc_book_.reset();
    folder_.reset();
  }

  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
    ASSERT_EQ(failure_, "");
  }

  static inline std::string skip_reason_;
  static inline std::string failure_;
  static inline std::unique_ptr<TempFolder> folder_;
  static inline std::shared_ptr<Workbook> calc_book_;
};

TEST_F(LibreOfficeTest, ComputesEveryFormulaToOurValue) {
  std::vector<std::string> shown = FirstColumn(ReadFile(folder_->path() + "/calc.csv"));
  ASSERT_GE(shown.size(), std::size(kFormulas));
  auto sheet = calc_book_->GetWorksheet(1);
  int row = 1;
  for (const FormulaCase& c : kFormulas) {
    Variant ours = sheet->Cells(row, 1).Value();
    EXPECT_FALSE(ours.IsEmpty()) << c.formula;
    EXPECT_EQ(shown[row - 1], CsvText(ours)) << c.formula;
    ++row;
  }
}

// Saved as an array formula, it computes as one elsewhere: 2*2 + 3*3 = 13.
TEST_F(LibreOfficeTest, ComputesAnArrayFormulaWeKeptToTheBooksValue) {
  EXPECT_EQ(FirstColumn(ReadFile(folder_->path() + "/array.csv")), (std::vector<std::string>{"2", "3", "13"}));
}

// A formula whose kept figure went stale is saved without one, as is what reads it:
// LibreOffice, even showing the values a file carries as it does by default, computes
// both, COMBIN(9,2) = 36.
TEST_F(LibreOfficeTest, ComputesAFormulaWhoseKeptFigureWentStaleAndWhatReadsIt) {
  EXPECT_EQ(FirstColumn(ReadFile(folder_->path() + "/stale.csv")), (std::vector<std::string>{"9", "36", "37"}));
}

// Blocks whose kept figures went stale are saved without them, and LibreOffice, showing
// the values a file carries, computes them; one whose change was taken back keeps its
// figures. The data table, which LibreOffice computes, reads 5 for 2 on its side.
TEST_F(LibreOfficeTest, ComputesKeptBlocksWhoseFiguresWentStale) {
  struct Case {
    const char* file;
    size_t column;  // from 0 for column A
    size_t first_row;
    std::vector<std::string> shown;
  };
  const Case kCases[] = {
      {"staleblock.csv", 0, 1, {"3215.8", "3215.8"}},
      {"carried.csv", 6, 5, {"2", "0"}},
      {"undone.csv", 5, 5, {"2", "0"}},
      {"table.csv", 3, 1, {"20", "10", "50", "30"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> shown = CsvColumn(ReadFile(folder_->path() + "/" + c.file), c.column);
    ASSERT_GE(shown.size(), c.first_row - 1 + c.shown.size());
    EXPECT_EQ(
        std::vector<std::string>(shown.begin() + c.first_row - 1, shown.begin() + c.first_row - 1 + c.shown.size()),
        c.shown);
  }
}

// The width of columns without one of their own is the sheet's there too.
TEST_F(LibreOfficeTest, ShowsColumnsWithoutAWidthOfTheirOwnAtTheSheetsWidth) {
  LoadedWorkbook theirs = LoadWorkbook(folder_->path() + "/resaved/widths.xlsx");
  EXPECT_NEAR(theirs.book->GetWorksheet(1)->ColumnWidth(2), kWideStandardWidth, 0.1);
}

// Columns at a base width that another program wrote are as wide there once the model
// saved the book as in the file it read.
TEST_F(LibreOfficeTest, ShowsColumnsAtABaseWidthAsWideAsTheFileTheModelRead) {
  const double original = LoadWorkbook(folder_->path() + "/resaved/foreign.xlsx").book->GetWorksheet(1)->ColumnWidth(2);
  const double saved =
      LoadWorkbook(folder_->path() + "/resaved/foreign-saved.xlsx").book->GetWorksheet(1)->ColumnWidth(2);
  EXPECT_NEAR(saved, original, 0.01);
}

// The cell of a formula block the model could not keep shows there what the file it read
// showed: nothing beside A1's 2.
TEST_F(LibreOfficeTest, ShowsTheCellOfABlockLeftOutAsTheFileTheModelRead) {
  const std::string original = ReadFile(folder_->path() + "/foreign.csv");
  EXPECT_EQ(FirstColumn(original), std::vector<std::string>{"2"});
  EXPECT_EQ(ReadFile(folder_->path() + "/foreign-saved.csv"), original);
}

// An array formula whose cells were cut elsewhere is saved reading them there: 2, 4, 6
// and their sum 12, as before the cut.
TEST_F(LibreOfficeTest, ComputesAnArrayFormulaThatFollowedMovedCells) {
  std::vector<std::string> shown;  // column A, before the moved cells in column J
  for (const std::string& line : FirstColumn(ReadFile(folder_->path() + "/moved.csv")))
    shown.push_back(line.substr(0, line.find(',')));
  EXPECT_EQ(shown, (std::vector<std::string>{"2", "4", "6", "12"}));
}

TEST_F(LibreOfficeTest, ReadsTheFiguresOfTheLinksWeSaved) {
  const std::vector<std::string> shown = FirstColumn(ReadFile(folder_->path() + "/linked-saved.csv"));
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4),
            (std::vector<std::string>{"1586.55", "Living", "1600.05", "3173.1"}));
}

// A link kept from a book that closed, and two links to books of one file name, computed
// from the figures we saved of them.
TEST_F(LibreOfficeTest, ReadsTheFiguresOfLinksKeptAndOfTwoBooksOfOneName) {
  struct Case {
    const char* file;
    std::vector<std::string> shown;
  };
  for (const Case& c : {Case{"kept.csv", {"150", "300"}}, Case{"years.csv", {"10", "99", "109"}}}) {
    std::vector<std::string> shown = FirstColumn(ReadFile(folder_->path() + "/" + c.file));
    ASSERT_GE(shown.size(), c.shown.size()) << c.file;
    shown.resize(c.shown.size());
    EXPECT_EQ(shown, c.shown) << c.file;
  }
}

// The other book's names, saved as the file gave them or from the other book open, give
// LibreOffice the figures they gave the model: SUM([1]!Total) and [1]!Rate*B1 with B1 2.
TEST_F(LibreOfficeTest, ComputesWhatTheOtherBooksNamesReadAsWeDid) {
  const std::vector<std::string> alone = FirstColumn(ReadFile(folder_->path() + "/names-alone.csv"));
  EXPECT_EQ(alone, (std::vector<std::string>{"60,2", "2.5,"}));
  const std::vector<std::string> open = FirstColumn(ReadFile(folder_->path() + "/names-open.csv"));
  EXPECT_EQ(open, (std::vector<std::string>{"66,2", "3,"}));
}

// Books typed in the session, reading another book by its path, its name and its names,
// are saved so that LibreOffice computes what they showed from the link alone.
TEST_F(LibreOfficeTest, ComputesWhatLinksTypedInTheSessionRead) {
  std::vector<std::string> shown;
  for (const std::string& line : FirstColumn(ReadFile(folder_->path() + "/typed.csv")))
    shown.push_back(line.substr(0, line.find(',')));
  EXPECT_EQ(shown, (std::vector<std::string>{"11", "11", "11", "66", "3"}));
}

// A cell or a name of a closed book that its link does not record shows #REF! there as
// here, saved before the book was open, also of a book no link recorded anything of; once
// it was, what it read. A name the link records without a definition LibreOffice shows
// as #NAME?.
TEST_F(LibreOfficeTest, ShowsRefForWhatAClosedBooksLinkDidNotRecord) {
  for (const auto& [file, shown] : {std::pair{"unknown", std::vector<std::string>{"11", "#REF!", "#REF!", "#NAME?"}},
                                    std::pair{"known", std::vector<std::string>{"11", "33", "66", "66"}},
                                    std::pair{"r", std::vector<std::string>{"#REF!", "#NAME?"}}}) {
    std::vector<std::string> first;
    for (const std::string& line : FirstColumn(ReadFile(folder_->path() + "/" + file + ".csv")))
      first.push_back(line.substr(0, line.find(',')));
    first.resize(shown.size());
    EXPECT_EQ(first, shown) << file;
  }
}

// Formulas copied into a book in another folder from a book that read a closed book
// through its link read there what they read: LibreOffice computes them from the link
// the copy made.
TEST_F(LibreOfficeTest, ComputesWhatFormulasCopiedFromAnotherBookRead) {
  EXPECT_EQ(FirstColumn(ReadFile(folder_->path() + "/pasted.csv")), (std::vector<std::string>{"22", "11"}));
}

// A book whose link part was missing, saved, opens there, its other link read where it
// was: [2]Data!A1*2 is 14.
TEST_F(LibreOfficeTest, OpensABookSavedWithoutALinkPartItLacked) {
  for (const int missing : {1, 2}) {
    const std::vector<std::string> shown =
        FirstColumn(ReadFile(fmt::format("{}/missing{}.csv", folder_->path(), missing)));
    ASSERT_EQ(shown.size(), 1u) << missing;
    if (missing == 1) {
      EXPECT_THAT(shown[0], ::testing::EndsWith(",14"));
    } else {
      EXPECT_THAT(shown[0], ::testing::StartsWith("1586.55,"));
    }
  }
}

TEST_F(LibreOfficeTest, BookResavedByLibreOfficeKeepsNamesFormulasStylesAndValidation) {
  LoadedWorkbook ours = LoadWorkbook(folder_->path() + "/features.xlsx");
  LoadedWorkbook theirs = LoadWorkbook(folder_->path() + "/resaved/features.xlsx");
  Workbook& a = *ours.book;
  Workbook& b = *theirs.book;
  // LibreOffice adds document properties, page setup and settings of its own, which the
  // model does not keep: one notice names them.
  ASSERT_EQ(theirs.warnings.size(), 1u) << ::testing::PrintToString(theirs.warnings);
  EXPECT_THAT(theirs.warnings[0], ::testing::HasSubstr(", which the model does not keep; saving the book leaves "));

  ASSERT_EQ(b.WorksheetCount(), a.WorksheetCount());
  for (int i = 1; i <= a.WorksheetCount(); ++i) {
    auto sa = a.GetWorksheet(i);
    auto sb = b.GetWorksheet(i);
    EXPECT_EQ(sb->Name(), sa->Name());
    // LibreOffice knows no very hidden sheets: they come back hidden.
    EXPECT_EQ(sb->Visible() == SheetVisibility::Visible, sa->Visible() == SheetVisibility::Visible) << sa->Name();
    // Every formula and value.
    sa->ForEachCell(Area{1, 1, 100, 20}, [&](int row, int column, const Cell& cell) {
      std::string where = fmt::format("{}!R{}C{}", sa->Name(), row, column);
      Range ra = sa->Cells(row, column), rb = sb->Cells(row, column);
      if (cell.HasFormula()) {
        EXPECT_EQ(rb.Formula(), ra.Formula()) << where;
      } else if (cell.value.IsNumeric()) {
        // LibreOffice writes 15 significant digits, as the host shows them.
        EXPECT_EQ(FormatInvariant(CDbl(rb.Value2())), FormatInvariant(cell.value.Number())) << where;
      } else if (!cell.value.IsError()) {  // error constants come back as formulas (=NA())
        EXPECT_EQ(rb.Value2(), ra.Value2()) << where;
      }
      const CellFormat& fa = sa->FormatAt(row, column);
      const CellFormat& fb = sb->FormatAt(row, column);
      // LibreOffice spells codes its own way ("[RED]", "\\-"): they must show alike.
      for (double sample : {1234.5, -1234.5, 0.0, 45000.25})
        EXPECT_EQ(FormatValue(sample, fb.number_format), FormatValue(sample, fa.number_format))
            << where << " " << fa.number_format << " / " << fb.number_format;
      EXPECT_EQ(fb.bold, fa.bold) << where;
      EXPECT_EQ(fb.italic, fa.italic) << where;
      EXPECT_EQ(fb.has_fill, fa.has_fill) << where;
      if (fa.has_fill) {
        EXPECT_EQ(fb.fill_color, fa.fill_color) << where;
      }
      EXPECT_EQ(fb.locked, fa.locked) << where;
      EXPECT_EQ(fb.formula_hidden, fa.formula_hidden) << where;
      EXPECT_EQ(fb.horizontal_alignment, fa.horizontal_alignment) << where;
      // LibreOffice turns wrapping on for text holding a line break.
      bool multiline = cell.value.IsString() && cell.value.String().find('\n') != std::string::npos;
      if (!multiline) {
        EXPECT_EQ(fb.wrap_text, fa.wrap_text) << where;
      }
      for (int edge = 0; edge < 4; ++edge) {
        EXPECT_EQ(fb.borders[edge].line_style, fa.borders[edge].line_style) << where << " edge " << edge;
        if (fa.borders[edge].line_style != kXlNone && fa.borders[edge].color_index != kXlColorIndexAutomatic) {
          EXPECT_EQ(fb.borders[edge].color, fa.borders[edge].color) << where << " edge " << edge;
        }
      }
    });
    // Validation, rule by rule.
    auto va = sa->Validations();
    auto vb = sb->Validations();
    ASSERT_EQ(vb.size(), va.size()) << sa->Name();
    for (size_t k = 0; k < va.size(); ++k) {
      EXPECT_EQ(vb[k].areas, va[k].areas) << sa->Name();
      EXPECT_EQ(Describe(vb[k].rule), Describe(va[k].rule)) << sa->Name();
    }
  }
  // Names of both levels with their definitions.
  for (const auto& name : a.WorkbookNames().All()) {
    auto other = b.WorkbookNames().Find(name->FullName());
    ASSERT_NE(other, nullptr) << name->FullName();
    EXPECT_EQ(other->RefersToR1C1(), name->RefersToR1C1()) << name->FullName();
  }
  // Named styles.
  for (const char* style : {"Amount", "Heading Row"}) EXPECT_NE(b.Styles().Find(style), nullptr) << style;
}

// LibreOffice writes its page layout on every sheet and a calculation setting of its own
// into the workbook: a book of twelve sheets it saved opens with one notice, which counts
// the sheets and calls the setting what it is.
TEST_F(LibreOfficeTest, ABookOfTwelveSheetsItSavedOpensWithOneNotice) {
  LoadedWorkbook theirs = LoadWorkbook(folder_->path() + "/resaved/twelve.xlsx");
  ASSERT_EQ(theirs.warnings.size(), 1u) << ::testing::PrintToString(theirs.warnings);
  EXPECT_THAT(theirs.warnings[0], ::testing::HasSubstr("page setup (12 sheets)"));
  EXPECT_THAT(theirs.warnings[0], ::testing::HasSubstr("extensions (the workbook)"));
  EXPECT_THAT(theirs.warnings[0], ::testing::Not(::testing::HasSubstr("sparklines")));
  EXPECT_EQ(theirs.book->GetWorksheet(12)->Cells(1, 1).Value(), Variant(12.0));
}

// A colour given as a theme colour is saved as one beside the book's theme: LibreOffice
// shows it as the theme gives it, and writes that colour when it saves the book.
TEST_F(LibreOfficeTest, ShowsAThemeColourWeKeptAsTheBooksThemeGivesIt) {
  LoadedWorkbook theirs = LoadWorkbook(folder_->path() + "/resaved/themed.xlsx");
  EXPECT_EQ(theirs.book->GetWorksheet(1)->Cells(1, 1).InteriorColor(), 0x47AD70);  // 70AD47, red low
}

}  // namespace
}  // namespace platform
