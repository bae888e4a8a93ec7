// A CellMove is the host's cut and paste of one block of cells, within a workbook or into
// another open one: the cells go to the destination as they are, formulas keeping their
// text, with their formats, hyperlinks, merged areas and whole blocks of array formulas or
// data tables; the place they leave is empty; what stood at the destination is
// overwritten. Every formula and defined name of the book, and of the other open books
// naming it, that refers to cells lying wholly within the moved block follows it (gaining
// the new sheet's name when the block changes sheets, and the new book's when it changes
// books); a reference that only meets the block stays. A reference lying wholly within
// the cells the block lands on, and not within the block, becomes #REF! wherever it stands
// (moved formulas, rules and the destination book included), since what it read is
// overwritten; one that only meets them stays. The data validation of the moved cells
// goes along too; that of the destination's cells is gone.
//
// Into another book a moved formula goes on reading what it read: its references to cells
// left behind, and the names it used, become the source book's by name
// ([Source.xlsx]Sheet1!A1, Source.xlsx!Total), those to cells that go along stay its own.
// An array block's formula goes along as any formula does; a move that could reach one the
// model could not read is refused (Workbook::CheckUnreadBlocksFollow). The figures of cells
// whose formulas' values the model keeps go along with their cells (Calculator).
//
// The move is checked whole before anything changes, and keeps what it changes so that
// PutBack restores the books exactly: the host's Undo of a paste, and the taking back of
// a move that failed part way.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/sheets/hyperlinks.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace platform {

class CellMove {
 public:
  // The first area of `source` goes to the cells from the top-left cell of `destination`.
  // HostError 1004, before anything changes, with the host's message
  // for several source areas, a destination past the sheet's end, a locked cell of a
  // protected sheet that `origin` may not write (or format), part of a block or of a
  // merged area cut or overwritten, and a block whose formula could not be read that the
  // move could reach.
  CellMove(const Range& source, const Range& destination, WriteOrigin origin);

  const Range& Source() const { return source_; }
  // The cells that receive the block.
  const Range& Destination() const { return destination_; }

  // Makes the move; once. One that fails part way is put back before its error goes on.
  void Make();
  // Puts back everything Make changed, as it was.
  void PutBack();

 private:
  // Figures of cells whose formulas' values the model keeps, by row and column, as the
  // book's calculator knew them.
  using Figures = std::vector<std::tuple<int, int, std::shared_ptr<const KeptFigure>>>;

  // What one sheet held where the move changes it.
  struct SheetBefore {
    std::shared_ptr<Worksheet> sheet;
    Area area;
    std::vector<std::tuple<int, int, Cell>> cells;
    // Its kept figures: they go along with the cells and come back with them.
    Figures figures;
    std::vector<Area> merged;
    std::vector<Hyperlink> hyperlinks;
  };

  void Check(WriteOrigin origin) const;
  // Hands the book's calculator the figures of kept cells now standing at (row, column).
  static void HandFigures(Worksheet& sheet, const Figures& figures, int row_offset, int column_offset);
  void Keep();
  void MoveCells();
  void MoveMergedAreas();
  void MoveHyperlinks();
  void MoveValidation();
  void FollowReferences();
  // The move as stored references follow it; `formula_moves` for the formulas that go along.
  ReferenceAdjustment Adjustment(bool formula_moves) const;

  Range source_;
  Range destination_;
  int row_offset_ = 0;
  int column_offset_ = 0;
  bool made_ = false;
  std::vector<SheetBefore> before_;  // the source's, then the destination's
  // Validation formulas follow references too: the rules of every sheet of the source
  // book, and of the destination sheet, as they were.
  std::vector<std::pair<std::shared_ptr<Worksheet>, std::vector<Worksheet::StoredValidation>>> validations_;
  RewrittenReferences rewritten_;
};

}  // namespace platform
