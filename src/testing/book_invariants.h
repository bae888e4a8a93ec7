// What a user's edit of an account sheet must keep of its transactions, checked beside the
// Undo of each step of the whole-book property test (book_property_test.cc). The cells of
// the account sheets are read from snapshots, each as what it holds: its formula in R1C1
// form, which a copy keeps as written wherever it lands, or its value.
//
// - A filter and the AutoFilter switched on or off keep every transaction: each account
//   sheet holds the same rows below its table header, in any order, so the book keeps the
//   count of its transactions and the sum of their amounts.
// - A sort keeps the count and the sum of each account sheet. Its rows stay whole when it
//   sorts the table, not when the user chose to sort a few of its columns alone. It moves
//   only the rows of the table: the titles, the summary block and the table's titles row
//   above them (rows 1 to 10), and whatever stands below the table's last row, keep what
//   they held.
// - A paste writes the cells its cut or copy took when it was made (a filtered table's rows
//   shown then, whatever the filter shows at the paste, once each, tiled over the paste
//   area; one cell the add-in pastes into a table with an AutoFilter goes into the rows
//   shown only) and changes nothing else; the add-in's paste of a cut then empties the
//   cells it took outside the paste area, and the host's paste of its own cut moves them.
//   A cut moves exactly the rows it showed when it was made. Every other cell, the rows a
//   filter hides among them, keeps what it held: a move into empty cells keeps every
//   transaction, and a copy adds the rows pasted and replaces exactly those pasted over.
// - Rows a command adds (Add Transactions, Add Adjustments, a statement loaded) show, under
//   a filter that would hide them too, until the user filters again.
// Rows the user deleted, and rows a statement or Add Transactions added, are the work of
// other steps: each step is measured against the book just before it.
//
// Not thread-safe.
#pragma once

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

// What each cell of a sheet holds, by (row, column); empty cells left out.
using SheetCells = std::map<std::pair<int, int>, std::string>;
// The cells of every account sheet of a book, by sheet name.
using AccountCells = std::map<std::string, SheetCells>;

AccountCells TakeAccountCells(const platform::WorkbookSnapshot& book);

// What differs in the transactions of `after` from those of `before` (empty when every
// account sheet holds the same rows, in any order).
std::vector<std::string> TransactionsNotKept(const AccountCells& before, const AccountCells& after);

// What differs in the count of transactions and the sum of their amounts of each account
// sheet (empty when every sheet keeps both).
std::vector<std::string> FiguresNotKept(const AccountCells& before, const AccountCells& after);

// What differs from the promise of a sort: the figures of FiguresNotKept, and any cell
// above the table's rows or below its last row (empty when the sort kept both).
std::vector<std::string> SortNotAsPromised(const AccountCells& before, const AccountCells& after);

// A cut or copy and its paste on one account sheet, as the user gave them, with what the
// sheet showed and how the keys were bound just before.
struct PasteGesture {
  std::string sheet;
  platform::Area source;
  platform::Area selection;  // where the paste was aimed
  bool cut = false;
  bool host_cut = false;           // the host's own cut (its move), not the add-in's
  bool own_paste = false;          // the add-in pasted, not the host
  std::vector<int> filtered_rows;  // the rows of the source the AutoFilter hid when it was taken
  bool autofilter = false;         // the sheet has an AutoFilter
  // The rows hidden, for any reason, when the paste was made: from the selection's first
  // row down to kHiddenRowsSeen rows below its last, as far as a filtered paste may run on.
  std::vector<int> hidden_rows;
  bool refused = false;  // the paste showed a message
  static constexpr int kHiddenRowsSeen = 1000;
};

// The rows added to an account sheet or the Adjustments sheet from `before` to `after` that
// are hidden, one line each (empty when every added row shows). A row is added when its ID
// is one its sheet did not hold before.
std::vector<std::string> AddedRowsHidden(const platform::WorkbookSnapshot& before,
                                         const platform::WorkbookSnapshot& after);

// The rows of `area` that the sheet's AutoFilter hides while one of its criteria is on.
std::vector<int> FilteredRows(const platform::Worksheet& sheet, const platform::Area& area);

// What differs from the promise of the paste (empty when the account sheets are as it
// promises).
std::vector<std::string> PasteNotAsPromised(const AccountCells& before, const AccountCells& after,
                                            const PasteGesture& paste);

// Whether `difference` (a line of the book's differences after an Undo) is what the Undo
// of the add-in's `paste` of one cell leaves by its design: the Undo puts back the formulas
// of the cells the paste wrote, not their formats, and a date written as its text gives
// an empty or General cell the date's number format. Only a number format turned into a
// date's, on a cell of the paste's selection, is.
bool IsPastedDateFormat(const std::string& difference, const PasteGesture& paste);

// A source for a cut or copy on an account sheet (mostly whole rows of its table, now and
// then a few columns or a few cells beside it) and where its paste is aimed (a cell, or
// now and then a larger selection).
void RandomClipboardAreas(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& source,
                          std::string& target);

}  // namespace velmora
