// WorkbookObserver lets the layers above the workbook core (the calculation engine, the
// application with its events and Saved bookkeeping) follow what happens to a workbook
// without the core depending on them. Observers are notified after the change is done
// and the workbook is consistent again (OnCellsChanging excepted); they must not throw. A workbook holds its
// observers by raw pointer: remove an observer before destroying it.
//
// Updating a formula's cached value (Worksheet::SetCachedValue) notifies nobody: it is
// the calculation engine's own output, not a change of the book.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/values/variant.h"

namespace platform {

class Workbook;
class Worksheet;

class WorkbookObserver {
 public:
  virtual ~WorkbookObserver() = default;

  // Values or formulas of these cells are about to be written or cleared: called before
  // the change, while the cells still hold their old contents (the only call made
  // before a change), and followed by OnCellsChanged with the same areas.
  virtual void OnCellsChanging(Worksheet& /*sheet*/, const std::vector<Area>& /*areas*/) {}
  // Values or formulas of these cells were written or cleared (by code or, through the
  // application, by the user). Formats alone do not count.
  virtual void OnCellsChanged(Worksheet& /*sheet*/, const std::vector<Area>& /*areas*/) {}
  // Formats, row heights or column widths, hidden rows or columns changed.
  virtual void OnFormatsChanged(Worksheet& /*sheet*/, const std::vector<Area>& /*areas*/) {}
  // Rows or columns were inserted or deleted, or a sheet renamed; every stored
  // reference has already been adjusted. For DeleteSheet, called before the sheet is
  // gone from the workbook's list (it is already marked deleted).
  virtual void OnStructureChanged(Workbook& /*book*/, const ReferenceAdjustment& /*change*/) {}
  virtual void OnSheetAdded(Worksheet& /*sheet*/) {}
  virtual void OnSheetMoved(Worksheet& /*sheet*/) {}
  virtual void OnSheetVisibilityChanged(Worksheet& /*sheet*/) {}
  // A defined name was added, redefined or deleted (name as Name::FullName gives it).
  virtual void OnNameChanged(Workbook& /*book*/, const std::string& /*name*/) {}
  // Sheet protection, validation, hyperlinks or the AutoFilter changed.
  virtual void OnSheetSettingsChanged(Worksheet& /*sheet*/) {}
  // Any change at all: the workbook's Saved flag has just been cleared.
  virtual void OnWorkbookChanged(Workbook& /*book*/) {}
  // The workbook was closed; its objects now raise HostError 424.
  virtual void OnWorkbookClosed(Workbook& /*book*/) {}
};

// The figure a cell whose formula's value the model keeps (Formula::KeepsValue) was read
// with, and a print of the values the formula read while that figure was current: the
// cell shows the figure only while what it reads prints the same. An Empty figure is none
// (the file gave none, or the cell showed an error for it): such a cell shows the error.
struct KeptFigure {
  Variant figure;
  uint64_t inputs = 0;
};

// The calculation engine registers itself here so that Worksheet::Calculate and
// Range::Calculate reach it; without one they do nothing. It also answers for the figures
// of cells whose formulas' values the model keeps, which it alone knows to be current.
class Calculator {
 public:
  virtual ~Calculator() = default;
  virtual void CalculateSheet(Worksheet& sheet) = 0;

  // What is known of such a cell's figure, for code that takes the cell away to put it
  // back later (Worksheet::KeptCellsIn, CellMove); null when nothing is. A write to the
  // cell forgets its figure: code that puts it back hands the figure back with it.
  virtual std::shared_ptr<const KeptFigure> KeptFigureAt(const Worksheet& /*sheet*/, int /*row*/, int /*column*/) {
    return nullptr;
  }
  // Such a cell has just been put back, or moved, to (row, column) with `figure`, as
  // taken before; the change of the cell is announced after this call.
  virtual void PutBackKeptFigure(Worksheet& /*sheet*/, int /*row*/, int /*column*/,
                                 std::shared_ptr<const KeptFigure> /*figure*/) {}
  // The formula cells of `sheet`, by row then column, that show no figure of their own
  // computed here: those whose values the model keeps once what they read has changed, and
  // every formula computed from one. A save writes them without a value, for the next
  // program to compute.
  virtual std::vector<std::pair<int, int>> CellsLeftToCompute(const Worksheet& /*sheet*/) { return {}; }
};

}  // namespace platform
