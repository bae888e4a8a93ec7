// CAppEventHandler is the add-in's sink for the events of the host application and of the
// add-in workbook. Whenever a workbook, window or sheet becomes active it decides what the
// active workbook is (an Accounts Book, a Breakdown workbook whose Accounts Book is open,
// a support workbook of the add-in, or none of these), sets glSheetType, binds the book
// and its sheets into the global state, switches the classic toolbar and popup or the
// Ribbon menus to that sheet kind, and starts what an activation calls for (recalculation
// of a stale Income Statement or Budgets sheet, removal of accounts whose data sheets were
// deleted, the automatic update check). It also counts the open Accounts Books and
// Breakdown workbooks, removes the navigation hyperlinks before printing, saves Breakdown
// workbooks back before they are saved or closed, and calculates a stale Accounts Book
// before it is saved.
//
// One instance exists while the add-in runs (gclsAppEvents). Creating it registers it with
// the application (gxlApp) and evaluates the active workbook at once; destroying it
// unregisters it. Not thread-safe: host events arrive on the UI thread.
//
// An Accounts Book carries the name "setIsVelmoraAccountsBook" and is bound by its sheets'
// code names. A book whose Accounts sheet has lost its code name (as a save by another
// program does) stays a plain workbook, and the user is told why when it opens. A book
// whose macro "IsConnected" does not answer is bound all the same: the user is warned
// when it opens, and until it answers the selection leaves the command states as they
// stand and a double click is left to the host.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/events.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

// Names that mark workbooks, and the sheet-level name that stands for a Breakdown
// sheet's code name.
inline constexpr const char* kNameIsAccountsBook = "setIsVelmoraAccountsBook";
inline constexpr const char* kNameIsBreakdown = "setIsVelmoraBreakdown";
inline constexpr const char* kNameIsSupport = "setIsVelmoraAccountsSupport";
inline constexpr const char* kNameLinkedAccountsBook = "setLinkedAccountsBook";
inline constexpr const char* kNameSheetCodeName = "setCodeName";

class CAppEventHandler : public platform::ApplicationEvents {
 public:
  // Binds to gxlApp and gwkbAddin, counts the open books (telling the user of each
  // Accounts Book that lost its sheets' code names or does not answer its macro) and
  // evaluates the active workbook.
  CAppEventHandler();
  ~CAppEventHandler() override;
  CAppEventHandler(const CAppEventHandler&) = delete;
  CAppEventHandler& operator=(const CAppEventHandler&) = delete;

  // No book context any more.
  void DeactivateToolbar(bool bKeepVisible);
  // Evaluates `wkbBook` as the active workbook; `wndNew` is the window that became
  // active, or none (then the workbook's first window is used).
  void UpdateToolbar(const std::shared_ptr<platform::Workbook>& wkbBook, const std::optional<platform::Window>& wndNew);
  // Binds a book and its sheets into the global state; none does nothing.
  void SetGlobalSheetRefs(const std::shared_ptr<platform::Workbook>& wkb);
  // Releases the book and sheet references.
  void ClearGlobalRefs();

  // Host events.
  void WorkbookBeforePrint(platform::Workbook& Wb, bool& Cancel) override;
  void WorkbookOpen(platform::Workbook& Wb) override;
  void WorkbookBeforeSave(platform::Workbook& Wb, bool SaveAsUI, bool& Cancel) override;
  void WorkbookBeforeClose(platform::Workbook& Wb, bool& Cancel) override;
  void WindowActivate(platform::Workbook& Wb, platform::Window& Wn) override;
  void WorkbookDeactivate(platform::Workbook& Wb) override;
  void SheetActivate(platform::Worksheet& Sh) override;
  // The add-in workbook's own events; the host reports them for every workbook, so the
  // handlers act only when the workbook is the add-in workbook.
  void WorkbookAddinInstall(platform::Workbook& Wb) override;
  void WorkbookAddinUninstall(platform::Workbook& Wb) override;

  // Number of open workbooks carrying "setIsVelmoraAccountsBook" at the last count.
  int miAccountsBooksCount = 0;
  // Number of open workbooks carrying "setIsVelmoraBreakdown" (and not the book marker).
  int miBreakdownsCount = 0;

 private:
  void CountOpenBooks(bool bCheckConnected);
  // A stale Accounts Book about to be saved is calculated first, so that its file holds
  // the figures its transactions give, after a pending cut or copy ends as Esc ends it; a
  // current book (whose pending cut or copy stays), a Breakdown and any other workbook are
  // left alone.
  void CalculateBeforeSave(platform::Workbook& Wb);

  platform::Application* mxlApp = nullptr;
  std::shared_ptr<platform::Workbook> mwkbAddin;
  bool mbBookClosing = false;
  bool mbHadAccountsBooks = false;
  std::string msLastBookName;
  long mlLastSheetCount = 0;
  // The Accounts Books of the last count. A book made from the template announces no
  // open, so binding a book missing here is what tells the count is out of date.
  std::vector<std::weak_ptr<platform::Workbook>> mvCountedBooks;
};

// The running sink (gclsAppEvents), or none.
CAppEventHandler* AppEvents();

}  // namespace velmora
