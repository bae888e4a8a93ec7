// What the host's sort costs on a large account sheet: a table of 10,000, 100,000 and
// 1,000,000 transactions laid out as an account sheet's (ID, Date, Type with its list, Description,
// Amount, Period, Category, Comments, highlight; formats per column; totals above the
// table summing the Amount column), sorted by the user's Sort Ascending and Sort
// Descending buttons from one cell of the Amount column, each sort moving every row. The
// cost should grow with the rows no faster than their sort (n log n), and the memory a sort
// takes beyond the sheet's own be a few bytes a row: sheet_MB is what the process holds
// with the sheet built, sort_peak_MB its peak while sorting, extra_B_per_row the
// difference per row. Run one case per process (--benchmark_filter) for peak_rss_MB, the
// process's peak since it started.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "memory_probe.h"
#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/office/command_bars.h"
#include "platform/sheets/validation.h"
#include "platform/sheets/worksheet.h"

namespace platform {
namespace {

constexpr int kHeaderRow = 10;

// The account table of `rows` transactions from row 11, with amounts in random order.
void FillAccountSheet(Worksheet& sheet, int rows) {
  const char* headers[] = {"ID", "Date", "Type", "Description", "Amount", "Period", "Category", "Comments", "\u2022"};
  for (int column = 1; column <= 9; ++column) sheet.Cells(kHeaderRow, column).SetValue(Variant(headers[column - 1]));
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> cents(-100000, 100000);
  VariantArray table(rows, 9);
  for (int r = 1; r <= rows; ++r) {
    table(r, 1) = Variant("M20260101" + std::to_string(100000 + r));
    table(r, 2) = Variant(46000.0 + r % 365);
    table(r, 3) = Variant(r % 3 == 0 ? "Bank statement" : "Uncleared");
    table(r, 4) = Variant("Payee " + std::to_string(r % 97));
    table(r, 5) = Variant(cents(rng) / 100.0);
    table(r, 6) = Variant("2026 Jan");
    table(r, 7) = Variant("Category " + std::to_string(r % 40));
    if (r % 5 == 0) table(r, 8) = Variant("note");
    if (r % 7 == 0) table(r, 9) = Variant("\u2022");
  }
  const Area data{kHeaderRow + 1, 1, kHeaderRow + rows, 9};
  sheet.RangeOf(data).SetValue(Variant(std::move(table)));
  sheet.RangeOf(Area{data.top, 2, data.bottom, 2}).SetNumberFormat("dd/mm/yyyy");
  sheet.RangeOf(Area{data.top, 5, data.bottom, 5}).SetNumberFormat("#,##0.00");
  ValidationRule types;
  types.formula1 = "Bank statement,Uncleared,Accrual";
  sheet.RangeOf(Area{data.top, 3, data.bottom, 3}).SetValidation(types);
  const std::string amounts = "E11:E" + std::to_string(data.bottom);
  const std::string kinds = "C11:C" + std::to_string(data.bottom);
  sheet.GetRange("B5").SetFormula(Variant("=SUMIF(" + kinds + ",\"Bank statement\"," + amounts + ")"));
  sheet.GetRange("B6").SetFormula(Variant("=SUMIF(" + kinds + ",\"Uncleared\"," + amounts + ")"));
}

// An application with the account table of `rows` transactions open and E12 selected,
// as a person leaves it before clicking a sort button.
struct SortSession {
  explicit SortSession(int rows) : installed(ui), user(app) {
    auto book = Workbook::Create("Bench.xlsx", app.Limits(), 1);
    app.AdoptWorkbook(book);
    FillAccountSheet(*book->GetWorksheet(1), rows);
    user.SelectRange("E12");
    ascending = app.GetCommandBars().FindControl(ControlCriteria().WithId(kIdSortAscending));
    descending = app.GetCommandBars().FindControl(ControlCriteria().WithId(kIdSortDescending));
  }
  GestureResult Sort(bool down) { return user.ClickControl(down ? *descending : *ascending); }

  ScriptedDriver ui;
  ScopedUiDriver installed;
  Application app;
  UserGestures user;
  std::shared_ptr<CommandBarControl> ascending, descending;
};

// The memory counters, `sheet` the megabytes held before the first sort.
void CountMemory(benchmark::State& state, double sheet, int rows) {
  const double peak = bench::PeakResidentSinceResetMegabytes();
  state.counters["peak_rss_MB"] = bench::PeakResidentMegabytes();
  state.counters["sheet_MB"] = sheet;
  state.counters["sort_peak_MB"] = peak;
  state.counters["extra_B_per_row"] = (peak - sheet) * 1024 * 1024 / rows;
}

// One sort per iteration from a cell of the Amount column: the host's button, its region,
// the sort, its Undo entry and the recalculation of the totals. Each iteration sorts the
// table from the same random order (the Undo that puts it back is not timed): sorting a
// table already sorted the other way is cheaper, and the small tables, run many times,
// would otherwise be timed mostly on such sorts and the large ones on one random sort.
void BM_SortAccountSheet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  SortSession session(rows);
  const double sheet = bench::ResidentMegabytes();
  bench::ResetPeakResident();
  for (auto _ : state) {
    const GestureResult result = session.Sort(false);
    if (!result.error.empty()) state.SkipWithError(result.error.c_str());
    state.PauseTiming();
    session.user.Undo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  CountMemory(state, sheet, rows);
}
BENCHMARK(BM_SortAccountSheet)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A sort and its Undo, which puts every row back.
void BM_SortAndUndo(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  SortSession session(rows);
  const double sheet = bench::ResidentMegabytes();
  bench::ResetPeakResident();
  for (auto _ : state) {
    session.Sort(false);
    session.user.Undo();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  CountMemory(state, sheet, rows);
}
BENCHMARK(BM_SortAndUndo)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
