// The CalculationEngine keeps the formulas of every attached workbook current. It
// follows each workbook through the WorkbookObserver interface and keeps a dependency
// graph: every formula cell knows the areas and defined names it reads (names resolved
// to their references), and each sheet keeps an index from areas to the formulas that
// read them (single cells in a hash map, narrow blocks and whole columns in row bands per
// column, wide blocks in a short list), so whole rows and columns cost no enumeration of
// their cells.
//
// A change marks the formulas that read the changed cells dirty, and their dependents
// in turn; a calculation evaluates only dirty formulas, each after the dirty formulas it
// reads (found while evaluating, so names and dynamic references are ordered right too).
// Long chains are ordered with an explicit stack, never by recursion. The totals SUMIFs
// share (one walk grouping a column's amounts by criteria text) are kept between
// calculations and updated by the rows a change reaches, the old contents out before the
// change and the new in after it; rows inserted or deleted across them make them total
// afresh. SUMIF adds exactly, so the totals kept equal totals walked afresh.
//
// Modes follow the host's Application.Calculation:
//   - Automatic and SemiAutomatic: every write operation ends with the dirty formulas
//     recalculated, so a value read after a change is current.
//   - Manual: values stay as last computed until CalculateAll, CalculateSheet or
//     CalculateRange; a formula just entered is computed at once from the values its
//     cells show, as the host computes it when it is typed.
//   Switching from Manual back to Automatic recalculates what is dirty.
//
// A circular reference never hangs: every formula on the cycle gets #NUM! (the host
// shows 0 and warns; an error value lets code that reads the cells notice). Formulas
// that read a cycle's cells see that error. Whether a formula is on a cycle is told by
// what it reads, not by what its evaluation meets first (SUM stops at the first error,
// IF reads one branch), so it shows the same whatever order its cells were calculated
// in; a cell whose place alone it reads (CELL's "address", "row", "col") is no part of a
// cycle.
//
// The SheetCalculate event: after each calculation pass the handler is called once for
// every sheet on which at least one formula was evaluated, in the order they were first
// calculated. Formula cells never read as Empty: a result that would be Empty is stored
// as 0, and a formula showing "" reads as "". A formula kept as another program wrote it
// (Formula::Opaque, an array formula, a data table, one read with a function the model does
// not compute: Formula::KeepsValue) is never computed: its cell shows the figure it was read
// with, which the formulas that read it compute from, for as long as what it reads (its
// references and names, as the dependency graph sees them) shows what it showed when the
// engine first calculated the cell. Once that changes the figure is stale: the cell shows
// the error the formula gives when computed here (#NAME? for a function the model does not
// compute; #N/A when it gives no error), and so does what is computed from it, until what
// it reads is back as it was (an Undo), when the figure shows again. A cell without a
// figure shows the error from the start. A data table reads, beside its input cells, the
// values down its side and across its top and the formulas it tabulates, with all they
// read. The figures have one owner, KeptFigures (kept_figures.h), which says how they go
// along with their cells; CellsLeftToCompute names the cells a save writes without a value.
//
// Usage by the application:
//   WorkbookRegistry open_books;                 // the Workbooks collection
//   CalculationEngine engine(open_books);
//   open_books.Add(book); engine.Attach(*book);  // for every book opened or created
//   engine.SetMode(CalculationMode::Manual);     // Application.Calculation
//   engine.CalculateAll();                       // Application.Calculate
//   engine.SetSheetCalculatedHandler([&](Worksheet& s) { /* raise SheetCalculate */ });
// Worksheet::Calculate and Range::Calculate reach the engine through Workbook's
// Calculator hook, which Attach installs. Closing a workbook detaches it.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/calc/kept_figures.h"
#include "platform/calc/workbook_registry.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/workbook_observer.h"

namespace platform {

// Host constants: xlCalculationAutomatic, xlCalculationManual, xlCalculationSemiautomatic.
enum class CalculationMode { Automatic = -4105, Manual = -4135, SemiAutomatic = 2 };

class CalculationEngine : public WorkbookObserver, public Calculator {
 public:
  explicit CalculationEngine(const WorkbookRegistry& registry);
  ~CalculationEngine() override;
  CalculationEngine(const CalculationEngine&) = delete;
  CalculationEngine& operator=(const CalculationEngine&) = delete;

  // Starts following `book` (its observer and calculator). Its formulas are computed at
  // once in automatic mode; in manual mode only those without a computed value are, the
  // rest waiting for the next Calculate. Formulas of other books that refer to it are
  // brought up to date. Attaching twice does nothing.
  void Attach(Workbook& book);
  // Stops following `book`; formulas of other books keep the values they last read
  // from it, as the host keeps values of links to a closed book.
  void Detach(Workbook& book);
  bool IsAttached(const Workbook& book) const;
  // The other attached books whose formulas read cells of `book`.
  std::vector<Workbook*> BooksReading(const Workbook& book);

  CalculationMode Mode() const { return mode_; }
  // HostError 1004 for a value that is none of the three constants.
  void SetMode(CalculationMode mode);
  void SetMode(int host_constant);

  // Application.Calculate: every dirty formula of every attached book.
  void CalculateAll();
  // Every formula of every attached book, dirty or not (the host's CalculateFull).
  void CalculateFull();
  // Worksheet.Calculate: every formula of the sheet, recomputed from current values.
  void CalculateSheet(Worksheet& sheet) override;
  // Range.Calculate: the formulas inside the range.
  void CalculateRange(const Range& range);

  // The SheetCalculate event; an empty function removes the handler.
  using SheetCalculatedHandler = std::function<void(Worksheet&)>;
  void SetSheetCalculatedHandler(SheetCalculatedHandler handler) { on_sheet_calculated_ = std::move(handler); }

  // For tests and diagnostics: formulas waiting for a calculation, formulas evaluated
  // since the engine was made, and whether a cell's formula is on a circular reference.
  size_t DirtyCount() const;
  uint64_t EvaluationCount() const { return evaluations_; }
  bool IsCircular(const Worksheet& sheet, int row, int column) const;
  // Criteria cells read to make or update the grouped totals of SUMIFs.
  uint64_t GroupedTotalCellsRead() const;

  // ---- Calculator: figures of formulas whose values the model keeps
  std::shared_ptr<const KeptFigure> KeptFigureAt(const Worksheet& sheet, int row, int column) override;
  void PutBackKeptFigure(Worksheet& sheet, int row, int column, std::shared_ptr<const KeptFigure> figure) override;
  std::vector<std::pair<int, int>> CellsLeftToCompute(const Worksheet& sheet) override;

  // ---- WorkbookObserver
  void OnCellsChanging(Worksheet& sheet, const std::vector<Area>& areas) override;
  void OnCellsChanged(Worksheet& sheet, const std::vector<Area>& areas) override;
  void OnFormatsChanged(Worksheet& sheet, const std::vector<Area>& areas) override;
  void OnStructureChanged(Workbook& book, const ReferenceAdjustment& change) override;
  void OnSheetAdded(Worksheet& sheet) override;
  void OnNameChanged(Workbook& book, const std::string& name) override;
  void OnSheetSettingsChanged(Worksheet& sheet) override;
  void OnWorkbookClosed(Workbook& book) override;

 private:
  class Graph;
  class Context;

  void AutoCalculate();
  // The value a formula whose value the model keeps shows: its figure while what it reads
  // is as it was, else an error. Reads through the context, so a dirty precedent is noted
  // as needed first (the value is then of no use: the formula waits for it).
  Variant KeptFormulaValue(uint32_t id, const Cell& cell);
  // Whether a formula kept for what its file's links lacked (Formula::KeepsValueForLinks)
  // is computed now: when all it reads stands in open books. Its figure then goes.
  bool ComputesKeptForLinks(uint32_t id, const Cell& cell);
  // A print of the values the formula reads (a data table's, see Graph::TableFrame).
  uint64_t PrintOfInputs(uint32_t id, const Cell& cell);
  // Evaluates the given formulas and every dirty formula they read; raises the events.
  void Run(std::vector<uint32_t> roots, bool compute_precedents);

  const WorkbookRegistry& registry_;
  CalculationMode mode_ = CalculationMode::Automatic;
  std::unique_ptr<Graph> graph_;
  std::unique_ptr<Context> context_;  // the evaluator's view, made at the first run
  std::vector<Workbook*> books_;
  // The figures of formulas whose values the model keeps: see kept_figures.h.
  KeptFigures kept_;
  SheetCalculatedHandler on_sheet_calculated_;
  bool calculating_ = false;
  uint64_t evaluations_ = 0;
};

}  // namespace platform
