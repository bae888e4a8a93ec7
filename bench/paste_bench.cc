// What the user's paste costs: a formatted row of four cells (a date, a type with its
// drop-down list, a description and an amount, each with a format of its own, as a
// transaction's row is laid out), copied with Ctrl+C and pasted with Ctrl+V onto 1,000,
// 10,000 and 100,000 rows of a new book, and onto a whole column, which the host fills
// with the block once a row. The paste writes every cell's contents, format and
// validation and keeps the Undo entry; its cost should grow with the cells it writes,
// about 10x for 10x the rows (items_per_second stays level), and a formatted block cost
// about what a plain one does (the Plain cases).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "memory_probe.h"
#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/sheets/validation.h"
#include "platform/sheets/worksheet.h"

namespace platform {
namespace {

// The whole column: rows of the target as the Arg gives them, 0 for C:C.
constexpr int kWholeColumn = 0;

// An application with a source book holding the row D11:G11 (formatted unless `plain`)
// copied, and a new book active with `rows` rows of column C selected.
struct PasteSession {
  PasteSession(int rows, bool plain) : installed(ui), user(app) {
    auto source = Workbook::Create("Accounts.xlsx", app.Limits(), 1);
    app.AdoptWorkbook(source);
    Worksheet& sheet = *source->GetWorksheet(1);
    VariantArray row(1, 4);
    row(1, 1) = Variant(46023.0);
    row(1, 2) = Variant("Uncleared");
    row(1, 3) = Variant("Groceries at the market");
    row(1, 4) = Variant(-84.2);
    sheet.GetRange("D11:G11").SetValue(Variant(std::move(row)));
    if (!plain) {
      sheet.GetRange("D11").SetNumberFormat("dd/mm/yyyy");
      sheet.GetRange("G11").SetNumberFormat("#,##0.00;[Red]-#,##0.00");
      sheet.GetRange("D11:G11").SetLocked(false);
      ValidationRule types;
      types.formula1 = "Bank statement,Uncleared,Accrual";
      sheet.GetRange("E11").SetValidation(types);
    }
    user.SelectRange("D11:G11");
    user.PressKey("^c");
    auto target = Workbook::Create("Book1.xlsx", app.Limits(), 1);
    app.AdoptWorkbook(target);
    app.Activate(*target->GetWorksheet(1));
    user.SelectRange(rows == kWholeColumn ? "C:C" : "C1:C" + std::to_string(rows));
  }

  ScriptedDriver ui;
  ScopedUiDriver installed;
  Application app;
  UserGestures user;
};

// One paste per iteration; its Undo, which empties the target again, is not timed.
void PasteOnto(benchmark::State& state, bool plain) {
  const int rows = static_cast<int>(state.range(0));
  PasteSession session(rows, plain);
  const long long written = rows == kWholeColumn ? session.app.Limits().max_rows : rows;
  for (auto _ : state) {
    const GestureResult pasted = session.user.PressKey("^v");
    if (!pasted.error.empty()) state.SkipWithError(pasted.error.c_str());
    state.PauseTiming();
    session.user.Undo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * written);
  state.counters["peak_rss_MB"] = bench::PeakResidentMegabytes();
}

void BM_PasteFormattedRow(benchmark::State& state) { PasteOnto(state, false); }
BENCHMARK(BM_PasteFormattedRow)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(kWholeColumn)
    ->Unit(benchmark::kMillisecond);

void BM_PastePlainRow(benchmark::State& state) { PasteOnto(state, true); }
BENCHMARK(BM_PastePlainRow)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kWholeColumn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
