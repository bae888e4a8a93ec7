// WorkbookEvaluationContext lets the formula evaluator read a live workbook model: the
// cells of the formula's own workbook and of every other open workbook (found through a
// WorkbookRegistry), defined names of both levels, hidden and filtered-out rows, SUBTOTAL
// cells and the workbook's file name for CELL("address").
// A book that is not open reads as the home book's link to it records it: its figures
// and names (Workbook::Links).
//
// A formula cell reads as its cached value. The calculation engine overrides
// FormulaCellValue to bring a cell up to date before it is read. Lookups of sheets and
// used areas are cached for speed; call Reset whenever the workbooks may have changed
// between evaluations (the cache never outlives one calculation pass). SUMIF totals
// grouped by criteria text are the exception where a subclass says it hears of every
// change of the cells (FollowsChangesOf): they are kept and updated by the changed rows.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/formula/evaluate.h"
#include "platform/sheets/cell_store.h"

namespace platform {

class Workbook;
class Worksheet;
class WorkbookRegistry;
class Name;
struct LinkedBook;

class WorkbookEvaluationContext : public EvaluationContext {
 public:
  // `home` is the workbook that holds the formulas evaluated through this context.
  WorkbookEvaluationContext(const WorkbookRegistry& registry, Workbook& home);

  void SetHome(Workbook& home);
  Workbook& Home() const { return *home_; }
  // Forgets what one calculation pass found; arrays of rows that the pass read are kept
  // (they stay valid while the rows are laid out as they were).
  void Reset();
  // Drops what is kept of a sheet that is going away.
  void ForgetSheet(const Worksheet* sheet);

  // The workbook a reference written with `workbook` means ("" or its own name: home),
  // and the live sheet `sheet` of it; null when either is missing or deleted.
  Workbook* ResolveWorkbook(const std::string& workbook);
  Worksheet* ResolveSheet(const std::string& workbook, const std::string& sheet);

  Variant CellValue(const std::string& workbook, const std::string& sheet, int row, int column) override;
  std::optional<Area> UsedArea(const std::string& workbook, const std::string& sheet) override;
  // A cell of a closed book is known where its link records it (LinkedBook::Knows).
  bool Known(const std::string& workbook, const std::string& sheet, const Area& area) override;
  // Walks the sheet's rows in order: a lookup per row, none per cell.
  void ForEachCellValue(const std::string& workbook, const std::string& sheet, const Area& area,
                        const std::function<bool(int row, int column, const Variant&)>& visit) override;
  std::optional<NameDefinition> FindName(const std::string& workbook, const std::string& sheet,
                                         const std::string& name) override;
  std::string WorkbookName(const std::string& workbook) override;
  DateSystem Dates() override;
  bool RowHidden(const std::string& workbook, const std::string& sheet, int row) override;
  bool RowFilteredOut(const std::string& workbook, const std::string& sheet, int row) override;
  bool CellIsSubtotalFormula(const std::string& workbook, const std::string& sheet, int row, int column) override;
  // Made on the second SUMIF over the same cells in a pass (a single SUMIF walks as
  // cheaply itself), or the first when the pass before asked too, and kept from pass to
  // pass, up to date through CellsChanging and CellsChanged. Totals over the same columns
  // from the same top row, reaching lower or less low (a table's names stretched over
  // rows added below it), are made from kept ones by the rows between.
  const CriteriaTextTotals* CriteriaTotals(const std::string& criteria_workbook, const std::string& criteria_sheet,
                                           const Area& criteria, const std::string& sum_workbook,
                                           const std::string& sum_sheet, int row_offset, int column_offset,
                                           const SheetLimits& limits) override;

  // Keeping the totals up to date: cells of `sheet` in `areas` are about to change, and
  // have changed. Between the two the totals over them hold neither the old rows nor the
  // new; a change announced otherwise than by the pair drops the totals it reaches.
  void CellsChanging(const Worksheet& sheet, const std::vector<Area>& areas);
  void CellsChanged(const Worksheet& sheet, const std::vector<Area>& areas);
  // Rows or columns of the sheet moved: totals over its cells are dropped.
  void ForgetTotals(const Worksheet* sheet);
  // For tests and diagnostics: criteria cells read to make or update totals.
  uint64_t TotalledCells() const { return totalled_cells_; }

  // Where a name's definition stands: relative references in it are relative to A1 of
  // its own sheet (a sheet-level name) or of the sheet that uses it (a workbook-level one).
  static FormulaContext NameDefinedAt(const Name& name);

 protected:
  // The value a formula cell shows; by default its cached value.
  virtual Variant FormulaCellValue(Worksheet& sheet, int row, int column, const Cell& cell);
  // Whether every change of the sheet's cells is announced through CellsChanging and
  // CellsChanged, so that totals over it may be kept from pass to pass. By default none
  // is: Reset then drops every total.
  virtual bool FollowsChangesOf(const Worksheet& /*sheet*/) const { return false; }
  // The cell stored at (row, column), or null. The stored row read last is kept: reading
  // down a column (a SUMIF's sum range) finds each next row beside it instead of
  // searching the sheet's rows. Valid until Reset, as cells stay put while a pass runs.
  const Cell* Lookup(const Worksheet& sheet, int row, int column);

 private:
  // The record of a book the home book links to, for a book that is not open (its
  // formulas read the figures recorded); null for an open book, the home book itself, or
  // one not linked or whose record could not be read.
  const LinkedBook* Linked(const std::string& workbook) const;
  // The open book other than home that a formula of home means by `workbook`
  // (OpenLinkedBook), or null; found once a pass.
  Workbook* OpenBook(const std::string& workbook) const;
  mutable std::map<std::pair<const Workbook*, std::string>, Workbook*> linked_open_;
  // The smallest block holding the figures recorded of a linked book's sheet.
  std::optional<Area> LinkedArea(const std::string& workbook, const std::string& sheet) const;

  const WorkbookRegistry& registry_;
  Workbook* home_;
  // Last sheet lookup: the evaluator asks for the same sheet cell after cell.
  std::string last_workbook_;
  std::string last_sheet_;
  Worksheet* last_found_ = nullptr;
  bool has_last_ = false;
  std::unordered_map<const Worksheet*, std::optional<Area>> used_areas_;
  const Worksheet* cursor_sheet_ = nullptr;
  CellStore::RowMap::const_iterator cursor_;

  // The stored rows of a sheet laid out in one array, made as soon as calculations, the
  // read at hand included, read half as many rows of the sheet as it stores (so making
  // it costs at most twice the reads, and the read of a table walks the row map once): a
  // whole column read again and again (one SUMIF per category, and again after every
  // change) then walks an array, fetching rows ahead, instead of chasing the row map's
  // nodes, which lie all over a large heap. It points into the rows, so it lasts while
  // the store's layout stamp does: across calculations that only change values.
  struct FlatRow {
    int row;
    uint32_t count;
    const CellStore::Entry* cells;
  };
  struct SheetRows {
    uint64_t layout = 0;  // the store's LayoutStamp the rows were read at
    long long rows_read = 0;
    bool read_in_pass = false;  // arrays no pass read since the last go at Reset
    std::vector<FlatRow> rows;
  };
  std::unordered_map<const Worksheet*, SheetRows> sheet_rows_;
  // The sheet's array when it is made or due now that `rows` more of it are read, else
  // null (the caller walks the row map).
  const SheetRows* FlatRowsFor(const Worksheet& sheet, long long rows);
  // The sheet whose array was walked last, and where a lookup in it stood: SUMIF reads
  // the sum cell beside each matching criteria cell, a little further down each time.
  const Worksheet* flat_sheet_ = nullptr;
  const SheetRows* flat_ = nullptr;
  size_t flat_at_ = 0;
  const Cell* FlatLookup(int row, int column);

  // The SUMIF totals of this pass, by the cells they total.
  struct TotalsKey {
    const Worksheet* criteria_sheet;
    Area criteria;
    const Worksheet* sum_sheet;
    int row_offset;
    int column_offset;
    int max_rows;
    int max_columns;
    bool operator==(const TotalsKey&) const = default;
  };
  struct TotalsKeyHash {
    size_t operator()(const TotalsKey& k) const;
  };
  struct TotalsEntry {
    int requests = 0;           // in this pass
    bool built = false;         // totals holds every row of the key
    bool usable = true;         // false once the cells were found to hold formulas
    int idle_passes = 0;        // passes since one asked for it
    bool asked_before = false;  // by the pass before
    CriteriaTextTotals totals;
  };
  using TotalsMap = std::unordered_map<TotalsKey, TotalsEntry, TotalsKeyHash>;
  TotalsMap criteria_totals_;
  // The change announced by CellsChanging, whose rows are out of the totals listed.
  struct PendingChange {
    const Worksheet* sheet = nullptr;
    std::vector<Area> areas;
    std::vector<std::pair<TotalsKey, Area>> taken_out;
  };
  std::optional<PendingChange> pending_change_;
  uint64_t totalled_cells_ = 0;
  // Fills entry.totals, or clears entry.usable when a formula stands among the cells.
  void TotalCriteria(const TotalsKey& key, Worksheet& criteria_sheet, Worksheet& sum_sheet, TotalsEntry* entry);
  // Adds (sign 1) or takes away (-1) the rows of `part` (inside key.criteria) from the
  // totals; false when that cannot be done exactly (a formula or an error among the
  // cells, an overflow): the totals must then be dropped.
  bool Retotal(const TotalsKey& key, const Area& part, int sign, CriteriaTextTotals* totals);
  // The criteria cells of `key` that a change of `areas` of `sheet` reaches, as one block.
  static std::optional<Area> Reached(const TotalsKey& key, const Worksheet& sheet, const std::vector<Area>& areas);
  // Totals for `key` made from kept ones over the same columns from the same top row.
  TotalsEntry* FromNeighbour(const TotalsKey& key);
};

}  // namespace platform
