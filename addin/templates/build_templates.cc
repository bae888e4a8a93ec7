// Builds the template workbooks of the add-in folder from code: "Accounts Book" and
// "Breakdown", each written as ".xltm" (hosts from version 12 on) and as ".xlt" (older
// hosts; the same content under the classic name). Each template is built through the
// host model, so its layout is readable here and every later change to it is reviewed
// like any other code.
//
// Usage: build_templates <add-in folder>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/sheets/workbook.h"
#include "platform/xlsx/workbook_file.h"

namespace {

using platform::SaveOptions;
using platform::Workbook;

// The sheets of an Accounts Book: (name, code name), in tab order.
struct SheetSpec {
  const char* name;
  const char* code_name;
};
constexpr SheetSpec kAccountsBookSheets[] = {
    {"Accounts", "wksAccounts"},       {"Balance Sheet", "wksBalanceSheet"}, {"Income Statement", "wksIncomeStatement"},
    {"Budgets", "wksBudgets"},         {"Adjustments", "wksAdjustments"}, {"Lists", "wksLists"},
    {"Tech", "wksTech"},               {"Template", "wksDataTemplate"},
};

std::shared_ptr<Workbook> AccountsBook() {
  constexpr int kSheets = sizeof kAccountsBookSheets / sizeof kAccountsBookSheets[0];
  auto book = Workbook::Create("Accounts Book", platform::SheetLimits::Modern(), kSheets);
  for (int i = 0; i < kSheets; ++i) {
    auto sheet = book->GetWorksheet(i + 1);
    sheet->SetName(kAccountsBookSheets[i].name);
    sheet->SetCodeName(kAccountsBookSheets[i].code_name);
  }
  // The name by which the add-in recognises an Accounts Book.
  book->WorkbookNames().Add("setIsVelmoraAccountsBook", "=TRUE", false);

  // The areas the context commands act on, empty in a new book.
  struct Selectable {
    const char* code_name;
    const char* name;
  };
  constexpr Selectable kSelectable[] = {
      {"wksAccounts", "rngSelectable"},
      {"wksBalanceSheet", "rngSelectable"},
      {"wksIncomeStatement", "rngSelectableCategories"},
      {"wksIncomeStatement", "rngSelectablePeriods"},
      {"wksBudgets", "rngSelectableCategories"},
      {"wksBudgets", "rngSelectableBudgets"},
      {"wksAdjustments", "rngSelectable"},
      {"wksDataTemplate", "rngSelectable"},
  };
  for (const Selectable& s : kSelectable)
    book->FindWorksheetByCodeName(s.code_name)->SheetNames().Add(s.name, "=FALSE", false);

  // The template data sheet, copied for every new account, is one of them already; the
  // user never sees it.
  auto data_template = book->FindWorksheetByCodeName("wksDataTemplate");
  data_template->SheetNames().Add("setIsAccSheet", "=\"1\"", false);
  data_template->SetVisible(platform::SheetVisibility::VeryHidden);

  book->GetWorksheet(1)->Activate();
  return book;
}

std::shared_ptr<Workbook> Breakdown() {
  auto book = Workbook::Create("Breakdown");
  auto sheet = book->GetWorksheet(1);
  sheet->SetName("Breakdown");
  sheet->SetCodeName("wksBreakdown");
  book->WorkbookNames().Add("setIsVelmoraBreakdown", "=TRUE", false);
  // Every Breakdown sheet, copies included, is typed by this name's value.
  sheet->SheetNames().Add("setCodeName", "=\"wksBreakdown\"", false);
  return book;
}

void Write(const Workbook& book, const std::string& folder, const std::string& base,
           const std::vector<std::string>& macros) {
  SaveOptions options;
  options.macro_names = macros;
  for (const char* extension : {".xltm", ".xlt"}) {
    std::string path = folder + "/" + base + extension;
    platform::WriteWorkbookFile(book, path, options);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <add-in folder>\n", argv[0]);
    return 2;
  }
  try {
    Write(*AccountsBook(), argv[1], "Accounts Book", {"IsConnected", "Workbook_Open"});
    Write(*Breakdown(), argv[1], "Breakdown", {});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "build_templates: %s\n", error.what());
    return 1;
  }
  return 0;
}
