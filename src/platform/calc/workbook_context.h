// WorkbookEvaluationContext lets the formula evaluator read a live workbook model: the
// cells of the formula's own workbook and of every other open workbook (found through a
// WorkbookRegistry), defined names of both levels, hidden and filtered-out rows, SUBTOTAL
// cells and the workbook's file name for CELL("address").
//
// A formula cell reads as its cached value. The calculation engine overrides
// FormulaCellValue to bring a cell up to date before it is read. Lookups of sheets and
// used areas are cached for speed; call Reset whenever the workbooks may have changed
// between evaluations (the cache never outlives one calculation pass).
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

class WorkbookEvaluationContext : public EvaluationContext {
 public:
  // `home` is the workbook that holds the formulas evaluated through this context.
  WorkbookEvaluationContext(const WorkbookRegistry& registry, Workbook& home);

  void SetHome(Workbook& home);
  Workbook& Home() const { return *home_; }
  void Reset();

  // The workbook a reference written with `workbook` means ("" or its own name: home),
  // and the live sheet `sheet` of it; null when either is missing or deleted.
  Workbook* ResolveWorkbook(const std::string& workbook);
  Worksheet* ResolveSheet(const std::string& workbook, const std::string& sheet);

  Variant CellValue(const std::string& workbook, const std::string& sheet, int row, int column) override;
  std::optional<Area> UsedArea(const std::string& workbook, const std::string& sheet) override;
  // Walks the sheet's rows in order: a lookup per row, none per cell.
  void ForEachCellValue(const std::string& workbook, const std::string& sheet, const Area& area,
                        const std::function<bool(int row, int column, const Variant&)>& visit) override;
  std::optional<NameDefinition> FindName(const std::string& workbook, const std::string& sheet,
                                         const std::string& name) override;
  std::string WorkbookName(const std::string& workbook) override;
  bool RowHidden(const std::string& workbook, const std::string& sheet, int row) override;
  bool RowFilteredOut(const std::string& workbook, const std::string& sheet, int row) override;
  bool CellIsSubtotalFormula(const std::string& workbook, const std::string& sheet, int row, int column) override;

  // Where a name's definition stands: relative references in it are relative to A1 of
  // its own sheet (a sheet-level name) or of the sheet that uses it (a workbook-level one).
  static FormulaContext NameDefinedAt(const Name& name);

 protected:
  // The value a formula cell shows; by default its cached value.
  virtual Variant FormulaCellValue(Worksheet& sheet, int row, int column, const Cell& cell);
  // The cell stored at (row, column), or null. The stored row read last is kept: reading
  // down a column (a SUMIF's sum range) finds each next row beside it instead of
  // searching the sheet's rows. Valid until Reset, as cells stay put while a pass runs.
  const Cell* Lookup(const Worksheet& sheet, int row, int column);

 private:
  const WorkbookRegistry& registry_;
  Workbook* home_;
  // Last sheet lookup: the evaluator asks for the same sheet cell after cell.
  std::string last_workbook_;
  std::string last_sheet_;
  Worksheet* last_found_ = nullptr;
  bool has_last_ = false;
  std::unordered_map<const Worksheet*, std::optional<Area>> used_areas_;
  const Worksheet* cursor_sheet_ = nullptr;
  std::map<int, CellStore::Row>::const_iterator cursor_;

  // The stored rows of a sheet laid out in one array, made once a calculation pass has
  // read as many rows of the sheet as it stores (so making it at most doubles the work):
  // a whole column read again and again (one SUMIF per category) then walks an array,
  // fetching rows ahead, instead of chasing the row map's nodes. Cells are neither added
  // nor removed while a pass runs, so the rows it points into stay put until Reset.
  struct FlatRow {
    int row;
    uint32_t count;
    const CellStore::Entry* cells;
  };
  struct SheetRows {
    long long rows_read = 0;
    std::vector<FlatRow> rows;
  };
  std::unordered_map<const Worksheet*, SheetRows> sheet_rows_;
  // The sheet whose array was walked last, and where a lookup in it stood: SUMIF reads
  // the sum cell beside each matching criteria cell, a little further down each time.
  const Worksheet* flat_sheet_ = nullptr;
  const SheetRows* flat_ = nullptr;
  size_t flat_at_ = 0;
  const Cell* FlatLookup(int row, int column);
};

}  // namespace platform
