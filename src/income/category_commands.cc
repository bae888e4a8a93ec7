#include "income/category_commands.h"

#include <memory>
#include <optional>
#include <vector>

#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "foundation/window_support.h"
#include "income/FISCatEdit.h"
#include "income/category_delete.h"
#include "income/category_merge.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"

namespace velmora {
namespace {

constexpr const char* kModule = "IS_IncStat";
constexpr const char* kProcedure = "EP_ISEditCategories";
constexpr int kEdgeGrey = 15;

void SetScreenUpdating(bool bOn) {
  if (gxlApp != nullptr) gxlApp->SetScreenUpdating(bOn);
}

// One run of Edit Categories: the table it works on, what the dialog returned, and what
// its exit section needs.
struct TEditCategories {
  explicit TEditCategories(bool bNewRow) : bNew(bNewRow) {}
  const bool bNew;
  long lSheetType = 0;
  TTableExtent e;
  std::shared_ptr<platform::Worksheet> ws;
  TSavedSelection udtSelection;
  CollectionPtr<CPeriod> colBudgets;
  CollectionPtr<CISCategory> colCategories;
  std::vector<long> vRows;  // the edited rows' positions in the table
  std::optional<platform::Range> rngRows;
  std::unique_ptr<FISCatEdit> frm;
  std::shared_ptr<CISCategory> clsEdited;
  long lChanges = 0;
  bool bOK = false;
  // Only a run that started its own recording registers it: a refusal before that would
  // otherwise offer the Undo of an earlier run of this command.
  bool bRecording = false;

  // The cells of the table row at position lPosition.
  platform::Range RowCells(long lPosition) const {
    return ws->Cells(static_cast<int>(e.lFirstRow + lPosition), static_cast<int>(e.lFirstCol))
        .Resize(1, static_cast<int>(e.lNumCols));
  }
};

// Reads the category table of the active sheet (the Income Statement or the Budgets
// sheet) with the budgets and the categories, and stores the selection.
void ReadCategoryTable(TEditCategories& c) {
  c.lSheetType = glSheetType;
  if (c.lSheetType == shtIncomeStatement) {
    TISSheetParams p;
    Check(bISReadSheetParams(p));
    ISGetTableExtent(p, c.e);
    SetScreenUpdating(false);
  } else if (c.lSheetType == shtBudgets) {
    TBUSheetParams p;
    Check(bBUReadSheetParams(p));
    BUGetTableExtent(p, c.e);
  } else {
    Raise(glHANDLED_ERROR);
  }
  c.ws = c.lSheetType == shtIncomeStatement ? gwksIncStat : gwksBudgets;
  SaveSelection(c.udtSelection);
  Check(bBUReadBudgets(c.colBudgets, true));
  Check(bBUReadISCategories(c.colCategories, c.colBudgets, true));
}

// The selected rows between the header and "Unallocated"; none is refused.
void ReadSelectedCategoryRows(TEditCategories& c) {
  long lCount = 0;
  bool bFragmented = false;
  Check(bGetSelectedRows(lCount, c.vRows, c.rngRows, bFragmented, c.e.lFirstRow + 1, c.e.lLastRow - 1));
  if (lCount == 0)
    Raise(glUSER_ERROR, "Please select a row between the table header and \"Unallocated\", that you wish to edit");
}

// Inserts the new row above the active row (or above "Unallocated"); a table whose only
// row is the blank one uses that row instead.
void InsertNewCategoryRow(TEditCategories& c) {
  Collection<CISCategory>& categories = *c.colCategories;
  long k = Deref(c.ws).ActiveCell().Row() - c.e.lFirstRow;
  if (k < 1 || k > categories.Count() - 1) k = categories.Count();
  if (categories.Item(1)->enType != rtNone) {
    c.ws->InsertRows(static_cast<int>(c.e.lFirstRow + k), 1);
    // A row inserted right under the header takes the header's formats (the period
    // names' number format and alignment); it takes those of the category row below.
    if (k == 1) {
      const int lNew = static_cast<int>(c.e.lFirstRow + 1);
      c.ws->Rows(lNew + 1, lNew + 1).CopyTo(c.ws->Rows(lNew, lNew), platform::PasteType::Formats);
    }
    categories.AddBefore(k, std::make_shared<CISCategory>());
  } else {
    k = 1;
  }
  CISCategory& entry = *categories.Item(k);
  entry.enType = rtItem;
  entry.sCaption.clear();
  entry.lOrdNumber = 0;
  const platform::Range cells = c.RowCells(k);
  cells.SetStyle("TableCell");
  c.rngRows = cells;
  c.vRows = {k};
}

// Shows the dialog over the edited rows and reads what it returns.
void ShowCategoryDialog(TEditCategories& c) {
  c.rngRows->EntireRow().Select();
  c.frm = std::make_unique<FISCatEdit>();
  LoadFormOverExcel(*c.frm);
  if (c.bNew) c.frm->SetCaption("Add New Row");
  c.frm->SetParams(c.vRows, c.colCategories, c.e.lFirstRow);
  SetScreenUpdating(true);
  c.frm->Show();
  c.frm->ReadResult(c.vRows, c.clsEdited, c.lChanges);
  c.bOK = c.frm->bOK();
}

// Categories that stop being Categories hand their uses and amounts to a replacement the
// user chooses. False when the user cancelled that.
bool bHandOverDroppedCategories(TEditCategories& c) {
  if (!(c.lChanges & cecType) || c.clsEdited->enType == rtItem) return true;
  std::vector<long> vDeleted;
  for (long p : c.vRows) {
    const CISCategory& entry = *c.colCategories->Item(p);
    if (entry.enType == rtItem && !entry.sCaption.empty()) vDeleted.push_back(p);
  }
  if (vDeleted.empty()) return true;
  const ResultCode rc = enISDeleteCategories(c.colCategories, vDeleted);
  Check(rc != rcError);
  return rc != rcCancelled;
}

// A Category's new caption reaches every transaction that carries the old one.
void RenameCategories(TEditCategories& c) {
  if (!(c.lChanges & cecCaption)) return;
  // Every caption's rows are collected before any is rewritten.
  std::vector<TCategoryRename> vRenames;
  for (long p : c.vRows) {
    const auto& entry = c.colCategories->Item(p);
    if (entry->enType == rtItem && !entry->sCaption.empty() && entry->sCaption != c.clsEdited->sCaption) {
      auto clsOld = std::make_shared<CISCategory>();
      clsOld->Copy(*entry);
      vRenames.push_back({clsOld, c.clsEdited->sCaption});
    }
  }
  if (vRenames.empty()) return;
  CollectionPtr<CAccount> colAccounts;
  long lRenamed = 0;
  Check(bISRenameCategories(c.colCategories, vRenames, 0, lRenamed, colAccounts));
}

// Rows only moved: the active sheet shows the new order already; the other one follows,
// and the formulas of both sheets with it.
void WriteMovedCategories(TEditCategories& c) {
  Check(bBUWriteISCategories(c.colCategories, c.lSheetType == shtIncomeStatement ? long{shtIncomeStatement} : 0L));
  if (c.colCategories->Item(c.vRows.front())->lOrdNumber == 1) {
    c.ws->Unprotect("");
    c.RowCells(c.vRows.front()).SetBorderColorIndex(platform::BorderEdge::Top, kEdgeGrey);
  }
  Check(ISUpdateFormulae(c.colCategories));
  Check(bBAUpdateFormulae(c.colCategories, nullptr));
}

// The edited rows take the dialog's type and caption, and the list is written to both sheets.
void WriteEditedCategories(TEditCategories& c) {
  for (long p : c.vRows) {
    CISCategory& entry = *c.colCategories->Item(p);
    if (c.clsEdited->enType != rtNone) entry.enType = c.clsEdited->enType;
    if (c.lChanges & cecCaption) entry.sCaption = c.clsEdited->sCaption;
  }
  Check(bBUWriteISCategories(c.colCategories, 0));
}

// Takes the cancelled new row off the table (where the dialog's moves left it); the
// table's blank row stays and gets its own look back.
void RemoveNewCategoryRow(TEditCategories& c) {
  if (c.colCategories->Count() > 2) {
    c.ws->Unprotect("");
    c.ws->DeleteRows(static_cast<int>(c.e.lFirstRow + c.vRows.front()), 1);
    c.colCategories->Remove(c.vRows.front());
  } else {
    c.colCategories->Item(1)->enType = rtNone;
    // The blank row took the new row's style; it gets its own look back.
    if (c.lSheetType == shtIncomeStatement) {
      FormatCategoryRow(c.RowCells(1), rtNone);
    } else {
      Check(bBUFormatBudgetColumns(c.colCategories, c.colBudgets, false));
    }
  }
  if (!(c.lChanges & cecMoved)) return;
  if (c.lSheetType == shtIncomeStatement) {
    Check(ISUpdateFormulae(c.colCategories));
  } else {
    Check(bBAUpdateFormulae(c.colCategories, c.colBudgets));
  }
  // Rows inserted and deleted at the table's first row shift the selectable range off
  // the categories.
  ISUpdateNames();
  BUUpdateNames();
}

// A cancelled edit leaves the book as it was and no Undo entry.
void UndoCancelledEdit(TEditCategories& c) {
  if (c.bNew) {
    RemoveNewCategoryRow(c);
  } else if (c.lChanges & cecMoved) {
    EP_UNUndo(false);
  }
  UNResetRecording();
}

// Selects the new or moved row's first cell; any other run puts the selection back.
void SelectAfterEdit(TEditCategories& c) {
  if (!c.bOK || !(c.bNew || (c.lChanges & cecMoved))) {
    RestoreSelection(c.udtSelection);
    return;
  }
  IgnoreErrors([&] {
    c.ws->Cells(static_cast<int>(c.e.lFirstRow + c.vRows.front() + (c.bNew ? 1 : 0)), static_cast<int>(c.e.lFirstCol))
        .Select();
  });
  ISUpdateNames();
  BUUpdateNames();
}

}  // namespace

void RunEditCategoriesCommand(bool bNew) {
  TEditCategories c(bNew);
  RunInErrorFrame(kModule, kProcedure, true, [&] {
    BeginLongOperation(false);
    ReadCategoryTable(c);
    // A selection off the rows is refused before anything is recorded: the refusal changes
    // nothing and must leave no Undo entry.
    if (!bNew) ReadSelectedCategoryRows(c);
    UNStartRecording(kProcedure, "");
    c.bRecording = true;
    UNRecordISCategories(*c.colCategories, c.ws);
    c.ws->Unprotect("");
    if (bNew) InsertNewCategoryRow(c);
    ShowCategoryDialog(c);
    if (c.bOK) c.bOK = bHandOverDroppedCategories(c);
    if (c.bOK) {
      SetScreenUpdating(false);
      RenameCategories(c);
    }
    if (!bNew && c.lChanges == cecMoved) {
      WriteMovedCategories(c);
    } else if (c.bOK) {
      WriteEditedCategories(c);
    }
    if (!c.bOK) UndoCancelledEdit(c);
    if (c.bOK && (c.lChanges & (cecCaption | cecType)) && c.clsEdited->enType == rtItem) Check(EP_CACalculate(false));
    SelectAfterEdit(c);
  });
  IgnoreErrors([] { ProtectSheetByType(gwksIncStat, shtIncomeStatement); });
  IgnoreErrors([] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([] {
    if (gwksBalSheet) gwksBalSheet->Calculate();
  });
  IgnoreErrors([&] { UnloadForm(c.frm); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (c.bRecording) {
    IgnoreErrors([&] { UNFinishRecording(kProcedure, sUndoCaption(bNew ? kCmdInsertCategory : kCmdEditCategories)); });
  }
}

}  // namespace velmora
