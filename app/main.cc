// velmora: the stand-in for the desktop host. Until the add-in is wired in, it builds a
// small book in the host model, lets the calculation engine compute it, and prints it.
#include <iostream>

#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"
#include "sheet_printer.h"

int main() {
  using namespace platform;
  WorkbookRegistry open_books;
  CalculationEngine engine(open_books);
  auto book = Workbook::Create("Example.xlsx");
  open_books.Add(book);
  engine.Attach(*book);

  auto cash = book->GetWorksheet(1);
  cash->SetName("Cash");
  const char* headers[] = {"Date", "Description", "Amount", "Balance"};
  for (int c = 1; c <= 4; ++c) cash->Cells(1, c).SetConstant(headers[c - 1]);
  struct Row {
    const char* date;
    const char* description;
    double amount;
  } rows[] = {{"1/3/2026", "Opening deposit", 1500},
              {"1/5/2026", "Groceries", -84.35},
              {"1/9/2026", "Electricity", -61.2},
              {"1/15/2026", "Salary", 2450}};
  int r = 2;
  for (const Row& row : rows) {
    cash->Cells(r, 1).SetValue(row.date);  // typed entry: becomes a date
    cash->Cells(r, 2).SetConstant(row.description);
    cash->Cells(r, 3).SetValue(row.amount);
    cash->Cells(r, 4).SetFormula(r == 2 ? "=C2" : "=D" + std::to_string(r - 1) + "+C" + std::to_string(r));
    ++r;
  }
  cash->GetRange("C2:D5").SetNumberFormat("#,##0.00");
  cash->Cells(6, 2).SetConstant("Total");
  cash->Cells(6, 3).SetFormula("=SUM(C2:C5)");
  cash->Cells(6, 3).SetNumberFormat("#,##0.00");

  velmora_app::PrintUsedRange(*cash, std::cout);
  return 0;
}
