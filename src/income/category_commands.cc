#include "income/category_commands.h"

#include <memory>
#include <optional>
#include <vector>

#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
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
constexpr long kCommandNewRow = 12;
constexpr long kCommandEditRows = 13;
constexpr int kEdgeGrey = 15;

void SetScreenUpdating(bool bOn) {
  if (gxlApp != nullptr) gxlApp->SetScreenUpdating(bOn);
}

}  // namespace

void RunEditCategoriesCommand(bool bNew) {
  std::unique_ptr<FISCatEdit> frm;
  TSavedSelection udtSelection;
  // Only a run that started its own recording registers it: a refusal before that would
  // otherwise offer the Undo of an earlier run of this command.
  bool bRecording = false;
  RunInErrorFrame(kModule, kProcedure, true, [&] {
    BeginLongOperation(false);
    TTableExtent e;
    long lSheetType = glSheetType;
    if (lSheetType == shtIncomeStatement) {
      TISSheetParams p;
      Check(bISReadSheetParams(p));
      ISGetTableExtent(p, e);
      SetScreenUpdating(false);
    } else if (lSheetType == shtBudgets) {
      TBUSheetParams p;
      Check(bBUReadSheetParams(p));
      BUGetTableExtent(p, e);
    } else {
      Raise(glHANDLED_ERROR);
    }
    const std::shared_ptr<platform::Worksheet> ws = lSheetType == shtIncomeStatement ? gwksIncStat : gwksBudgets;
    SaveSelection(udtSelection);

    CollectionPtr<CPeriod> colBudgets;
    Check(bBUReadBudgets(colBudgets, true));
    CollectionPtr<CISCategory> colCategories;
    Check(bBUReadISCategories(colCategories, colBudgets, true));

    std::vector<long> vRows;
    std::optional<platform::Range> rngRows;
    // A selection off the rows is refused before anything is recorded: the refusal changes
    // nothing and must leave no Undo entry.
    if (!bNew) {
      long lCount = 0;
      bool bFragmented = false;
      Check(bGetSelectedRows(lCount, vRows, rngRows, bFragmented, e.lFirstRow + 1, e.lLastRow - 1));
      if (lCount == 0)
        Raise(glUSER_ERROR, "Please select a row between the table header and \"Unallocated\", that you wish to edit");
    }

    UNStartRecording(kProcedure, "");
    bRecording = true;
    UNRecordISCategories(*colCategories, ws);
    ws->Unprotect("");

    if (bNew) {
      long k = Deref(ws).ActiveCell().Row() - e.lFirstRow;
      if (k < 1 || k > colCategories->Count() - 1) k = colCategories->Count();
      if (colCategories->Item(1)->enType != rtNone) {
        ws->InsertRows(static_cast<int>(e.lFirstRow + k), 1);
        // A row inserted right under the header takes the header's formats (the period
        // names' number format and alignment); it takes those of the category row below.
        if (k == 1) {
          const int lNew = static_cast<int>(e.lFirstRow + 1);
          ws->Rows(lNew + 1, lNew + 1).CopyTo(ws->Rows(lNew, lNew), platform::PasteType::Formats);
        }
        colCategories->AddBefore(k, std::make_shared<CISCategory>());
      } else {
        k = 1;
      }
      CISCategory& entry = *colCategories->Item(k);
      entry.enType = rtItem;
      entry.sCaption.clear();
      entry.lOrdNumber = 0;
      const platform::Range cells = ws->Cells(static_cast<int>(e.lFirstRow + k), static_cast<int>(e.lFirstCol))
                                        .Resize(1, static_cast<int>(e.lNumCols));
      cells.SetStyle("TableCell");
      rngRows = cells;
      vRows = {k};
    }
    rngRows->EntireRow().Select();

    frm = std::make_unique<FISCatEdit>();
    LoadFormOverExcel(*frm);
    if (bNew) frm->SetCaption("Add New Row");
    frm->SetParams(vRows, colCategories, e.lFirstRow);
    SetScreenUpdating(true);
    frm->Show();
    std::shared_ptr<CISCategory> clsEdited;
    long lChanges = 0;
    frm->ReadResult(vRows, clsEdited, lChanges);
    bool bOK = frm->bOK();

    if (bOK) {
      if ((lChanges & cecType) && clsEdited->enType != rtItem) {
        std::vector<long> vDeleted;
        for (long p : vRows) {
          const CISCategory& entry = *colCategories->Item(p);
          if (entry.enType == rtItem && !entry.sCaption.empty()) vDeleted.push_back(p);
        }
        if (!vDeleted.empty()) {
          const ResultCode rc = enISDeleteCategories(colCategories, vDeleted);
          if (rc == rcError) Raise(glHANDLED_ERROR);
          if (rc == rcCancelled) bOK = false;
        }
      }
      if (bOK) SetScreenUpdating(false);
      if ((lChanges & cecCaption) && bOK) {
        // Every caption's rows are collected before any is rewritten.
        std::vector<TCategoryRename> vRenames;
        for (long p : vRows) {
          const auto& entry = colCategories->Item(p);
          if (entry->enType == rtItem && !entry->sCaption.empty() && entry->sCaption != clsEdited->sCaption) {
            auto clsOld = std::make_shared<CISCategory>();
            clsOld->Copy(*entry);
            vRenames.push_back({clsOld, clsEdited->sCaption});
          }
        }
        if (!vRenames.empty()) {
          CollectionPtr<CAccount> colAccounts;
          long lRenamed = 0;
          Check(bISRenameCategories(colCategories, vRenames, 0, lRenamed, colAccounts));
        }
      }
    }

    if (!bNew && lChanges == cecMoved) {
      // The active sheet shows the new order already; the other one follows.
      Check(bBUWriteISCategories(colCategories, lSheetType == shtIncomeStatement ? long{shtIncomeStatement} : 0L));
      if (colCategories->Item(vRows.front())->lOrdNumber == 1) {
        ws->Unprotect("");
        ws->Cells(static_cast<int>(e.lFirstRow + vRows.front()), static_cast<int>(e.lFirstCol))
            .Resize(1, static_cast<int>(e.lNumCols))
            .SetBorderColorIndex(platform::BorderEdge::Top, kEdgeGrey);
      }
      Check(ISUpdateFormulae(colCategories));
      Check(bBAUpdateFormulae(colCategories, nullptr));
    } else if (bOK) {
      for (long p : vRows) {
        CISCategory& entry = *colCategories->Item(p);
        if (clsEdited->enType != rtNone) entry.enType = clsEdited->enType;
        if (lChanges & cecCaption) entry.sCaption = clsEdited->sCaption;
      }
      Check(bBUWriteISCategories(colCategories, 0));
    }

    if (!bOK) {
      if (bNew) {
        if (colCategories->Count() > 2) {
          ws->Unprotect("");
          ws->DeleteRows(static_cast<int>(e.lFirstRow + vRows.front()), 1);
          colCategories->Remove(vRows.front());
        } else {
          colCategories->Item(1)->enType = rtNone;
          // The blank row took the new row's style; it gets its own look back.
          if (lSheetType == shtIncomeStatement) {
            FormatCategoryRow(ws->Cells(static_cast<int>(e.lFirstRow + 1), static_cast<int>(e.lFirstCol))
                                  .Resize(1, static_cast<int>(e.lNumCols)),
                              rtNone);
          } else {
            Check(bBUFormatBudgetColumns(colCategories, colBudgets, false));
          }
        }
        if (lChanges & cecMoved) {
          if (lSheetType == shtIncomeStatement) {
            Check(ISUpdateFormulae(colCategories));
          } else {
            Check(bBAUpdateFormulae(colCategories, colBudgets));
          }
          // Rows inserted and deleted at the table's first row shift the selectable
          // range off the categories.
          ISUpdateNames();
          BUUpdateNames();
        }
      } else if (lChanges & cecMoved) {
        EP_UNUndo(false);
      }
      UNResetRecording();
    }

    if (bOK && (lChanges & (cecCaption | cecType)) && clsEdited->enType == rtItem) Check(EP_CACalculate(false));

    if (bOK && (bNew || (lChanges & cecMoved))) {
      IgnoreErrors([&] {
        ws->Cells(static_cast<int>(e.lFirstRow + vRows.front() + (bNew ? 1 : 0)), static_cast<int>(e.lFirstCol))
            .Select();
      });
      ISUpdateNames();
      BUUpdateNames();
    } else {
      RestoreSelection(udtSelection);
    }
  });
  IgnoreErrors([] { ProtectSheetByType(gwksIncStat, shtIncomeStatement); });
  IgnoreErrors([] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([] {
    if (gwksBalSheet) gwksBalSheet->Calculate();
  });
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bRecording) {
    IgnoreErrors([&] { UNFinishRecording(kProcedure, sUndoCaption(bNew ? kCommandNewRow : kCommandEditRows)); });
  }
}

}  // namespace velmora
