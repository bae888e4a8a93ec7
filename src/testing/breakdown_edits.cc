#include "testing/breakdown_edits.h"

#include <algorithm>
#include <regex>

#include <fmt/format.h>

#include "book/accounts_sheet.h"
#include "breakdown/breakdown_layout.h"
#include "foundation/code_tables.h"
#include "foundation/globals.h"
#include "foundation/utilities.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/text.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

enum Field { kDate = 1, kType, kDescription, kAmount, kPeriod, kCategory, kComments, kHighlighter };

bool IsBreakdownSheet(const platform::Worksheet& ws) {
  return ws.Visible() == platform::SheetVisibility::Visible && ws.CodeName().rfind("wksBreakdown", 0) == 0;
}

// The field of a Breakdown column; 0 for a link cell (ID, account, source sheet and row),
// -1 for a column beyond the table's.
int FieldOf(const TBDSheetParams& p, long column) {
  const std::pair<long, int> kColumns[] = {{p.lDateColumn, kDate},
                                           {p.lTypeColumn, kType},
                                           {p.lDescriptionColumn, kDescription},
                                           {p.lAmountColumn, kAmount},
                                           {p.lPeriodColumn, kPeriod},
                                           {p.lCategoryColumn, kCategory},
                                           {p.lCommentsColumn, kComments},
                                           {p.lHighlighterColumn, kHighlighter}};
  for (const auto& [c, f] : kColumns)
    if (c == column) return f;
  return column >= p.lFirstColumn && column <= p.lHighlighterColumn ? 0 : -1;
}

std::string Plain(std::string s) {
  if (!s.empty() && s.front() == '\'') s.erase(0, 1);
  return s;
}
std::string Text(const platform::Variant& v) { return Plain(sFromVariant(v, false)); }
bool SameCents(double a, double b) { return RoundHalfEven(a, 2) == RoundHalfEven(b, 2); }

// The rows each warning names, as "sheet" -> rows: "row 9 of 'Breakdown1'", "rows 9, 12 of ...".
std::set<std::pair<std::string, long>> NamedRows(const std::vector<std::string>& shown) {
  std::set<std::pair<std::string, long>> named;
  static const std::regex kRows("rows? ([0-9, ]+) of '([^']*)'");
  static const std::regex kNumber("[0-9]+");
  for (const auto& s : shown) {
    if (s.find("not saved back.") == std::string::npos) continue;
    for (std::sregex_iterator it(s.begin(), s.end(), kRows), end; it != end; ++it) {
      const std::string list = (*it)[1];
      for (std::sregex_iterator n(list.begin(), list.end(), kNumber), none; n != none; ++n)
        named.insert({(*it)[2], std::stol(n->str())});
    }
  }
  return named;
}

bool IsSaveBackQuestion(const std::string& s) { return s.starts_with("MsgBox \"The selected transaction"); }

// The answers to the Save Back's questions, true for No, in stretches of one run each. A
// run asks at most once for each Breakdown sheet, in the order of the sheets, and the
// question does not name its sheet. Between two questions of a run only warnings that name
// rows not saved back are shown: any other line may start another run (the host asks to
// save the Breakdown it is closing, and its save runs the Save Back again), so it starts a
// new stretch. A stretch cut short is still in the order of the sheets.
std::vector<std::vector<bool>> DeclinedInRuns(const std::vector<std::string>& shown) {
  std::vector<std::vector<bool>> runs(1);
  for (const auto& s : shown) {
    if (IsSaveBackQuestion(s)) {
      runs.back().push_back(s.ends_with("-> vbNo"));
    } else if (s.find("not saved back.") == std::string::npos && !runs.back().empty()) {
      runs.emplace_back();
    }
  }
  return runs;
}

// Whether the question of the sheet at `index` (from 0) of `count` Breakdown sheets may
// have been answered No. In a stretch, at most `index` questions come before its own (one
// for each sheet before it) and at most count - index - 1 after it; when every question
// left between those bounds was answered Yes, so was its own, if it asked one.
bool MaybeDeclined(const std::vector<std::vector<bool>>& runs, size_t index, size_t count) {
  for (const auto& run : runs) {
    const size_t after = count - index - 1;
    const size_t first = run.size() > after ? run.size() - after - 1 : 0;
    for (size_t p = first; p < run.size() && p <= index; ++p)
      if (run[p]) return true;
  }
  return false;
}

// Whether every message of the run belongs to one that went through every sheet it asked
// about: each question answered Yes or No.
bool EverySheetAnswered(const std::vector<std::string>& shown) {
  for (const auto& s : shown) {
    if (s.rfind("MsgBox \"", 0) != 0) continue;
    const bool ok = (IsSaveBackQuestion(s) && (s.ends_with("-> vbYes") || s.ends_with("-> vbNo"))) ||
                    s.find("not saved back.\"") != std::string::npos ||
                    s.find("No modified transactions found.") != std::string::npos ||
                    s.find("Want to save your changes") != std::string::npos;
    if (!ok) return false;
  }
  return true;
}

// The sheet that holds an account's transactions now, found as Save Back finds it: through
// the account of that name in the book's account collection ("<Adj>" last, for the
// Adjustments sheet), never by the sheet name the Breakdown showed, which the account may
// have given up since. Null when the book has no such account or sheet.
std::shared_ptr<platform::Worksheet> SheetOfAccount(const platform::Workbook& book,
                                                    const CollectionPtr<CAccount>& accounts,
                                                    const std::string& account) {
  for (const auto& a : *accounts)
    if (a->sName == account) return book.FindWorksheet(a->sRelSheet);
  return nullptr;
}

}  // namespace

BreakdownEdits::Tables BreakdownEdits::Take(platform::Workbook& breakdown) {
  Tables tables;
  for (const auto& ws : breakdown.Worksheets()) {
    TBDSheetParams p;
    if (!IsBreakdownSheet(*ws) || !bBDReadSheetParams(ws, p) || p.lLastRow <= p.lHeaderRow) continue;
    tables[ws->Name()] = ws->Cells(static_cast<int>(p.lHeaderRow + 1), static_cast<int>(p.lFirstColumn))
                             .Resize(static_cast<int>(p.lLastRow - p.lHeaderRow),
                                     static_cast<int>(p.lHighlighterColumn - p.lFirstColumn + 1))
                             .Value();
  }
  return tables;
}

void BreakdownEdits::Track(const Tables& before, platform::Workbook& breakdown) {
  if (workbook_ != breakdown.Name()) Clear();
  workbook_ = breakdown.Name();
  for (const auto& [sheet, now] : Take(breakdown)) {
    const auto was = before.find(sheet);
    if (was == before.end() || !was->second.IsArray() || !now.IsArray()) continue;
    const auto& a = was->second.Array();
    const auto& b = now.Array();
    if (a.Rows() != b.Rows() || a.Columns() != b.Columns()) continue;
    TBDSheetParams p;
    if (!bBDReadSheetParams(breakdown.GetWorksheet(sheet), p)) continue;
    for (long r = 1; r <= a.Rows(); ++r) {
      for (long c = 1; c <= a.Columns(); ++c) {
        if (a(r, c) == b(r, c)) continue;
        const Cell cell{sheet, p.lHeaderRow + r, p.lFirstColumn + c - 1};
        if (FieldOf(p, cell.column) == 0) {
          unlinked_.insert({sheet, cell.row});
        } else {
          edits_.insert(cell);
        }
      }
    }
  }
}

void BreakdownEdits::Prepare(platform::Workbook& breakdown) {
  seen_.clear();
  sheets_.clear();
  if (workbook_ != breakdown.Name()) return;
  for (const auto& ws : breakdown.Worksheets())
    if (IsBreakdownSheet(*ws)) sheets_.push_back(ws->Name());
  for (const Cell& cell : edits_) {
    if (unlinked_.count({cell.sheet, cell.row})) continue;
    const auto ws = breakdown.FindWorksheet(cell.sheet);
    TBDSheetParams p;
    if (!ws || !IsBreakdownSheet(*ws) || !bBDReadSheetParams(ws, p)) continue;
    const int r = static_cast<int>(cell.row);
    Seen seen;
    seen.cell = cell;
    seen.value = ws->Cells(r, static_cast<int>(cell.column)).Value();
    seen.id = ws->Cells(r, static_cast<int>(p.lIDColumn)).Text();
    seen.account = ws->Cells(r, static_cast<int>(p.lAccNameColumn)).Text();
    seen.field = FieldOf(p, cell.column);
    if (seen.field > 0) seen_.push_back(std::move(seen));
  }
}

void BreakdownEdits::Check(platform::Workbook& book, const std::vector<std::string>& shown,
                           std::vector<std::string>& failures) {
  // Edits shown to the user and declined are the user's choice: the Breakdown is then
  // marked saved (or saved as a file of its own), so nothing asks about them again unless
  // the user edits it once more, and they are no longer followed. The edits of the other
  // sheets are still checked.
  const auto runs = DeclinedInRuns(shown);
  std::set<std::string> declined;
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (MaybeDeclined(runs, i, sheets_.size())) declined.insert(sheets_[i]);
  std::erase_if(edits_, [&](const Cell& cell) { return declined.count(cell.sheet) != 0; });
  std::erase_if(seen_, [&](const Seen& s) { return declined.count(s.cell.sheet) != 0; });
  if (seen_.empty() || !EverySheetAnswered(shown)) return;
  // The Save Back bound the book it wrote into and left it bound: its accounts read now are
  // the ones the run wrote through.
  CollectionPtr<CAccount> accounts;
  if (gwkbAccountsBook.get() != &book || !bACReadAccounts(accounts)) {
    failures.push_back("the accounts of '" + book.Name() + "', the book saved back into, cannot be read");
    seen_.clear();
    return;
  }
  ACAddAdjAccount(accounts);
  const auto named = NamedRows(shown);
  // A field of one transaction edited on two sheets is written from each sheet in turn,
  // each after its own question: the book keeps the last, and the edits it overwrote are
  // no longer the user's. An adjustment's two category cells are the two sides' own.
  std::set<std::tuple<std::string, std::string, int>> written;
  std::vector<std::pair<const Seen*, std::string>> missing;
  auto target = [](const Seen& s) { return std::make_tuple(s.account, s.id, s.field); };
  for (const Seen& s : seen_) {
    if (named.count({s.cell.sheet, s.cell.row})) continue;  // named: still an edit to save
    const bool adjustment = s.account == "<Adj>";
    // An adjustment side's type and comments are not its own: the Adjustments sheet holds
    // neither, so typing them is no edit.
    if (adjustment && (s.field == kType || s.field == kComments)) {
      edits_.erase(s.cell);
      continue;
    }
    const auto ws = SheetOfAccount(book, accounts, s.account);
    const std::string where = fmt::format("the edit '{}' in row {} column {} of '{}'", sFromVariant(s.value, false),
                                          s.cell.row, s.cell.column, s.cell.sheet);
    // The book's cells of the transaction: its columns by field (for an adjustment, both
    // category columns), and its row.
    std::vector<long> columns;
    long row = 0;
    if (adjustment) {
      TADJSheetParams p;
      if (ws && bADJReadSheetParams(p)) {
        for (long r = p.lFirstRow + 1; r <= p.lLastRow && row == 0; ++r)
          if (ws->Cells(static_cast<int>(r), static_cast<int>(p.lColID)).Text() == s.id) row = r;
        switch (s.field) {
          case kDate: columns = {p.lColDate}; break;
          case kDescription: columns = {p.lColComments}; break;
          case kAmount: columns = {p.lColAmount}; break;
          case kPeriod: columns = {p.lColPeriod}; break;
          case kCategory: columns = {p.lColCategoryMinus, p.lColCategoryPlus}; break;
          case kHighlighter: columns = {p.lColHighlighter}; break;
          default: break;  // an adjustment's type and comments have no cell
        }
      }
    } else {
      TASSheetParams p;
      if (ws && bASReadSheetParams(ws, p)) {
        for (long r = p.lFirstRow + 1; r <= p.lLastRow && row == 0; ++r)
          if (ws->Cells(static_cast<int>(r), static_cast<int>(p.lColID)).Text() == s.id) row = r;
        const long kByField[] = {0,
                                 p.lColDate,
                                 p.lColType,
                                 p.lColDescription,
                                 p.lColAmount,
                                 p.lColPeriod,
                                 p.lColISCategory,
                                 p.lColComments,
                                 p.lColHighlighter};
        columns = {kByField[s.field]};
      }
    }
    if (row == 0) {
      failures.push_back(where + " was not named, and its transaction " + s.id + " is not in the book");
      continue;
    }
    bool found = false;
    std::string held;
    for (long column : columns) {
      const platform::Variant v = ws->Cells(static_cast<int>(row), static_cast<int>(column)).Value();
      held += (held.empty() ? "" : " / ") + sFromVariant(v, false);
      switch (s.field) {
        case kDate: found = found || lFromVariant(s.value, true) == lFromVariant(v, true); break;
        case kType: found = found || platform::EqualsIgnoringCase(Text(s.value), Text(v)); break;
        case kAmount: {
          const double a = dFromVariant(s.value, true), b = dFromVariant(v, true);
          found = found || SameCents(a, b) || (adjustment && a != NULL_DOUBLE && b != NULL_DOUBLE && SameCents(a, -b));
          break;
        }
        case kCategory:
          found = found || Text(s.value) == Text(v) || bBDUnallocatedEitherWay(Text(s.value), Text(v));
          break;
        case kHighlighter: found = found || Text(s.value).empty() == Text(v).empty(); break;
        default: found = found || Text(s.value) == Text(v); break;
      }
    }
    if (found) {
      edits_.erase(s.cell);
      if (!(adjustment && s.field == kCategory)) written.insert(target(s));
    } else {
      missing.emplace_back(&s, where + " was not named, and the book holds '" + held + "' (" + s.id + ")");
    }
  }
  for (const auto& [s, failure] : missing) {
    if (written.count(target(*s))) {
      edits_.erase(s->cell);
    } else {
      failures.push_back(failure);
    }
  }
  seen_.clear();
}

void BreakdownEdits::Clear() {
  workbook_.clear();
  edits_.clear();
  unlinked_.clear();
  seen_.clear();
  sheets_.clear();
}

}  // namespace velmora
