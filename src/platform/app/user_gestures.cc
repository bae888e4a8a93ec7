/*
 * Plays the user's part against the host Application. Every public gesture runs through Perform,
 * which makes a fresh GestureResult the application's current gesture and counts nesting depth.
 * When the outermost gesture returns, Perform drains the keys that were queued while it ran. A
 * HostError thrown inside a gesture becomes the result's error instead of escaping; any other
 * exception restores the outer gesture and is rethrown. Typing runs checks in a fixed order (edit
 * permission, formula readability, validation) before one undoable change and the sheet-change
 * event. ExitOrder sets the order in which Quit closes books.
 */
#include "platform/app/user_gestures.h"

#include <algorithm>

#include "platform/app/keys.h"
#include "platform/forms/ui_driver.h"
#include "platform/formula/formula.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"
#include "platform/values/host_error.h"

namespace platform {

// A number format of "@" short-circuits to true without parsing. Otherwise the text is parsed in
// the context of the cell's own row and column. Only FormulaSyntaxError counts as unreadable; any
// other exception propagates to the caller.
bool HostReadsTypedFormula(Worksheet& sheet, const Range& cell, const std::string& text) {
  if (cell.NumberFormat() == "@") return true;
  try {
    // The parsed formula is discarded; the call is made only for whether it throws.
    Formula::ParseA1(text, sheet.ContextAt(cell.Row(), cell.Column()));
  } catch (const FormulaSyntaxError&) {
    return false;
  }
  return true;
}

// Saving the previous gesture pointer lets a gesture started from inside another one, such as from
// an event handler, hand the outer result back when it finishes. Example: outer depth 0→1, inner
// 1→2→1 with no drain, then outer 1→0 drains.
GestureResult UserGestures::Perform(const std::function<void(GestureResult&)>& gesture) {
  GestureResult result;
  GestureResult* outer = app_.gesture_;
  app_.gesture_ = &result;
  ++app_.call_depth_;
  // Once the depth has been decremented before DrainKeys, this flag stops either catch from
  // decrementing it a second time if DrainKeys throws.
  bool counted = true;
  try {
    gesture(result);
    // Keys sent while the gesture ran act now, through the bindings of this moment.
    --app_.call_depth_;
    counted = false;
    if (app_.call_depth_ == 0) app_.DrainKeys();
  } catch (const HostError& e) {
    if (counted) --app_.call_depth_;
    // An error that ends the user's action also drops the keys it had sent.
    if (app_.call_depth_ == 0) app_.key_queue_.clear();
    // Errors raised by DrainKeys land here as well, so the result records them even though the
    // gesture's own work has finished.
    result.done = false;
    // Error number 1004 with message "X" gives error "1004: X" and the shown line "run-time error
    // 1004: X".
    result.error = std::to_string(e.Number()) + ": " + e.what();
    result.shown.push_back("run-time error " + result.error);
  } catch (...) {
    if (counted) --app_.call_depth_;
    // Only the current-gesture pointer is restored; the partly filled result is lost with the
    // rethrow.
    app_.gesture_ = outer;
    throw;
  }
  app_.gesture_ = outer;
  return result;
}

// With no active sheet this throws kErrObjectRequired, which Perform turns into the gesture's
// error result.
Worksheet& UserGestures::RequireSheet() {
  std::shared_ptr<Worksheet> sheet = app_.ActiveSheet();
  if (!sheet) throw HostError(kErrObjectRequired, "No workbook is open");
  return *sheet;
}

GestureResult UserGestures::Open(const std::string& path) {
  return Perform([&](GestureResult& result) {
    std::shared_ptr<Workbook> book = app_.OpenWorkbook(path);
    // A null book from OpenWorkbook reports done as false and shows nothing.
    result.done = book != nullptr;
    if (book) app_.Show("opened " + book->Name() + (book->ReadOnly() ? " (read-only)" : ""));
  });
}

GestureResult UserGestures::NewFromTemplate(const std::string& template_path) {
  return Perform([&](GestureResult&) {
    std::shared_ptr<Workbook> book = app_.AddWorkbook(template_path);
    app_.Show("new " + book->Name());
  });
}

GestureResult UserGestures::ActivateWorkbook(const std::string& name) {
  return Perform([&](GestureResult&) { app_.Activate(*app_.GetWorkbook(name)); });
}

GestureResult UserGestures::ActivateSheet(const std::string& sheet_name) {
  return Perform([&](GestureResult&) {
    std::shared_ptr<Workbook> book = app_.ActiveWorkbook();
    if (!book) throw HostError(kErrObjectRequired, "No workbook is open");
    app_.Activate(*book->GetWorksheet(sheet_name));
  });
}

GestureResult UserGestures::SelectRange(const std::string& address) {
  return Perform([&](GestureResult&) { app_.Select(RequireSheet().GetRange(address)); });
}

// Each refusal below sets done to false and returns before the undoable change, so a refused entry
// leaves the cell and the Undo list untouched.
void UserGestures::TypeIntoActiveCell(const std::string& text, Commit commit, GestureResult& result) {
  Worksheet& sheet = RequireSheet();
  Range cell = sheet.ActiveCell();
  // Validation checks only the top-left cell of the first area.
  const Area& area = cell.FirstArea();
  // The host refuses to start editing a locked cell of a protected sheet, and to enter
  // anything in one cell of an array formula's (a data table's) larger block.
  try {
    sheet.CheckUserCanEdit(cell);
  } catch (const HostError& refused) {
    app_.UserMessage(refused.what(), kVbExclamation);
    result.done = false;
    return;
  }
  // Copy mode ends after the permission check but before the formula and validation checks, so an
  // entry refused by those still ends copy mode.
  app_.EndCopyMode();
  TypedEntry entry = ParseTypedEntry(text);
  // A formula the host cannot read is told before anything is entered: the cell stays as
  // it was and the Undo entry with it.
  if (entry.is_formula && !HostReadsTypedFormula(sheet, cell, text)) {
    app_.UserMessage(kFormulaProblemMessage, kVbOKOnly + kVbExclamation);
    result.done = false;
    return;
  }
  // Formulas skip validation; only plain entries are checked against it.
  if (!entry.is_formula) {
    ValidationOutcome outcome = sheet.ValidateEntry(area.top, area.left, entry.value);
    if (!outcome.accepted) {
      bool keep = false;
      // Stop never keeps the entry, whatever the user answers. Warning keeps it only on Yes.
      // Information keeps it only on OK.
      switch (outcome.alert_style) {
        case ValidationAlertStyle::Stop:
          app_.UserMessage(outcome.error_message, kVbRetryCancel + kVbCritical, outcome.error_title);
          break;
        case ValidationAlertStyle::Warning:
          keep = app_.UserMessage(outcome.error_message + "\n\nContinue?", kVbYesNoCancel + kVbExclamation,
                                  outcome.error_title) == kVbYes;
          break;
        case ValidationAlertStyle::Information:
          keep = app_.UserMessage(outcome.error_message, kVbOKCancel + kVbInformation, outcome.error_title) == kVbOK;
          break;
      }
      if (!keep) {
        app_.Show("entry refused: " + cell.Address());
        result.done = false;
        return;
      }
    }
  }
  // The Undo caption quotes the raw text, and the undo entry covers only the first area.
  app_.MakeUndoableChange(
      "&Undo Typing '" + text + "' in " + cell.Address(false, false), sheet, {area},
      [&] {
        Application::ChangeBatch batch(app_);
        // The raw typed text is stored as the value, so any conversion to number or formula is
        // left to SetValue.
        cell.SetValue(Variant(text));
      },
      true);
  // The change event fires after the undoable change completes, so handlers see the new value;
  // Enter is pressed only afterwards, and only for kEnter.
  app_.RaiseSheetChange(sheet, cell);
  app_.Show("typed into " + cell.Address());
  if (commit == Commit::kEnter) app_.UserEnter();
}

GestureResult UserGestures::Type(const std::string& text, Commit commit) {
  return Perform([&](GestureResult& result) { TypeIntoActiveCell(text, commit, result); });
}

GestureResult UserGestures::TypeInto(const std::string& address, const std::string& text, Commit commit) {
  return Perform([&](GestureResult& result) {
    // The selection is made before typing, so it stays changed even when the entry is then
    // refused.
    app_.Select(RequireSheet().GetRange(address));
    TypeIntoActiveCell(text, commit, result);
  });
}

GestureResult UserGestures::DoubleClick(const std::string& address) {
  return Perform([&](GestureResult& result) {
    Worksheet& sheet = RequireSheet();
    Range cell = sheet.GetRange(address).Cells(1, 1);
    // The first click of the two selects the cell.
    std::vector<Area> current = sheet.SelectionAreas();
    // The existing selection is kept only when no object is selected in the view and it is exactly
    // this single cell. Example: with A1:C3 selected, double-clicking B2 selects B2.
    if (app_.ViewOf(sheet).object || current.size() != 1 || !(current[0] == cell.FirstArea())) app_.Select(cell);
    bool cancel = false;
    // Handlers may set cancel. Because this check comes before the protection check, a locked cell
    // still raises the event.
    app_.Raise([&](ApplicationEvents& s) { s.SheetBeforeDoubleClick(sheet, cell, cancel); });
    if (cancel) {
      app_.Show("double-click cancelled");
      result.done = false;
      result.cancelled_by_event = true;
      return;
    }
    // Edit mode is refused only if some cell of the first area is locked and the sheet's contents
    // are protected.
    if (sheet.ProtectContents() && sheet.AnyLocked(cell.FirstArea())) {
      app_.UserMessage(kProtectedCellMessage, kVbExclamation);
      result.done = false;
      return;
    }
    app_.EndCopyMode();
    app_.Show("edit mode " + sheet.Name() + "!" + cell.Address());
  });
}

GestureResult UserGestures::RightClick(const std::string& address) {
  return Perform([&](GestureResult& result) {
    Worksheet& sheet = RequireSheet();
    Range cell = sheet.GetRange(address).Cells(1, 1);
    // A right click inside the selection keeps it; elsewhere it selects the cell.
    bool inside = false;
    if (!app_.ViewOf(sheet).object) {
      // When an object is selected, inside stays false, so the clicked cell always becomes the
      // selection.
      for (const Area& a : sheet.SelectionAreas()) inside = inside || a.Contains(cell.Row(), cell.Column());
    }
    if (!inside) app_.Select(cell);
    // The event receives the whole selection, not just the clicked cell.
    Range target = sheet.Selection();
    bool cancel = false;
    app_.Raise([&](ApplicationEvents& s) { s.SheetBeforeRightClick(sheet, target, cancel); });
    if (cancel) {
      app_.Show("right-click menu cancelled");
      result.done = false;
      result.cancelled_by_event = true;
      return;
    }
    // The popup name is recorded before the Cell bar's popup is shown.
    app_.popup_name_ = "Cell";
    app_.GetCommandBars().Item("Cell")->ShowPopup();
  });
}

GestureResult UserGestures::PressKey(const std::string& key) {
  return Perform([&](GestureResult&) { app_.PressKey(CanonicalKey(key)); });
}

// F9 goes through app_.PressKey like any other key, so it gets the same handling as a pressed key.
GestureResult UserGestures::Recalculate() { return PressKey("{F9}"); }

GestureResult UserGestures::Print() {
  return Perform([&](GestureResult& result) {
    std::shared_ptr<Workbook> book = app_.ActiveWorkbook();
    if (!book) throw HostError(kErrObjectRequired, "No workbook is open");
    // A false return from PrintOut is reported as a cancellation by an event.
    if (!app_.PrintOut(*book)) {
      app_.Show("printing cancelled");
      result.done = false;
      result.cancelled_by_event = true;
    }
  });
}

GestureResult UserGestures::Save() {
  return Perform([&](GestureResult& result) {
    std::shared_ptr<Workbook> book = app_.ActiveWorkbook();
    if (!book) throw HostError(kErrObjectRequired, "No workbook is open");
    result.done = app_.SaveInternal(*book, "", true, false);
  });
}

GestureResult UserGestures::SaveAs() {
  return Perform([&](GestureResult& result) {
    std::shared_ptr<Workbook> book = app_.ActiveWorkbook();
    if (!book) throw HostError(kErrObjectRequired, "No workbook is open");
    // Save and SaveAs differ only in the last flag passed to SaveInternal.
    result.done = app_.SaveInternal(*book, "", true, true);
  });
}

GestureResult UserGestures::Close() {
  return Perform([&](GestureResult& result) {
    std::shared_ptr<Workbook> book = app_.ActiveWorkbook();
    if (!book) throw HostError(kErrObjectRequired, "No workbook is open");
    // The name is copied before closing so the message can still use it.
    std::string name = book->Name();
    result.done = app_.CloseWorkbook(*book);
    app_.Show(result.done ? "closed " + name : "close of " + name + " cancelled");
  });
}

namespace {

// The books in the order the host's Exit closes them: from the most recently active window
// down, so that a book that writes into another as it closes (a Breakdown saved back into
// its Accounts Book) finds that one still open. A book that never came to a window (its
// open failed halfway) comes last.
std::vector<std::shared_ptr<Workbook>> ExitOrder(const Application& app) {
  // A book with more than one window is listed once per window. Quit skips the later entries
  // because the book is closed by then.
  std::vector<std::shared_ptr<Workbook>> books;
  for (const Window& window : app.Windows()) books.push_back(window.Parent());
  for (const std::shared_ptr<Workbook>& book : app.Workbooks()) {
    // The linear find adds books that have no window, each once, after all the windowed ones.
    if (std::find(books.begin(), books.end(), book) == books.end()) books.push_back(book);
  }
  return books;
}

}  // namespace

GestureResult UserGestures::Quit(bool ask) {
  return Perform([&](GestureResult& result) {
    for (const std::shared_ptr<Workbook>& book : ExitOrder(app_)) {
      if (book->IsClosed()) continue;  // closed by the add-in as another one closed
      const std::string name = book->Name();
      // Saved is read before closing, while the book is still open.
      const bool changed = !book->Saved();
      // With ask true, nullopt lets CloseWorkbook ask about saving; with ask false, false is
      // passed so changes are dropped.
      if (!app_.CloseWorkbook(*book, ask ? std::nullopt : std::optional<bool>(false))) {
        app_.Show("exit cancelled at " + name);
        result.done = false;
        // Returning here leaves this book and all later ones open.
        return;
      }
      app_.Show(changed && !ask ? "closed " + name + " without saving its changes" : "closed " + name);
    }
  });
}

GestureResult UserGestures::Undo() {
  return Perform([&](GestureResult&) { app_.UserUndo(); });
}

GestureResult UserGestures::ClickControl(CommandBarControl& control) {
  return Perform([&](GestureResult&) {
    app_.Show("click " + control.Caption());
    control.Execute();
  });
}

GestureResult UserGestures::ClickControl(const std::string& bar, const std::string& caption) {
  // Both lookups run before Perform, so an error raised by them is not turned into a result.
  return ClickControl(*app_.GetCommandBars().Item(bar)->Controls().Item(caption));
}

GestureResult UserGestures::ClickRibbonButton(const std::string& id) {
  return Perform([&](GestureResult&) {
    Ribbon* ribbon = app_.GetRibbon();
    // The missing Ribbon becomes the gesture's error result through Perform.
    if (!ribbon) throw HostError(kErrObjectModel, "The host shows no Ribbon");
    app_.Show("Ribbon " + id);
    ribbon->ClickButton(id);
  });
}

GestureResult UserGestures::ExecuteRibbonCommand(const std::string& id_mso) {
  return Perform([&](GestureResult&) {
    Ribbon* ribbon = app_.GetRibbon();
    if (!ribbon) throw HostError(kErrObjectModel, "The host shows no Ribbon");
    app_.Show("Ribbon command " + id_mso);
    ribbon->ExecuteBuiltIn(id_mso);
  });
}

// The host asks before a sheet with anything on it goes, since Undo cannot bring it back.
constexpr const char* kDeleteSheetQuestion = "The host will permanently delete this sheet. Do you want to continue?";

GestureResult UserGestures::DeleteSheet(const std::string& sheet_name) {
  return Perform([&](GestureResult& result) {
    std::shared_ptr<Workbook> book = app_.ActiveWorkbook();
    if (!book) throw HostError(kErrObjectRequired, "No workbook is open");
    std::shared_ptr<Worksheet> sheet = book->GetWorksheet(sheet_name);
    // The question is asked only when the sheet has stored cells; an empty sheet skips it because
    // of the short-circuit.
    if (sheet->Store().CellCount() > 0 &&
        app_.UserMessage(kDeleteSheetQuestion, kVbOKCancel + kVbExclamation) != kVbOK) {
      app_.Show("delete of " + sheet_name + " cancelled");
      result.done = false;
      return;
    }
    try {
      // A refusal from Delete is shown in a message box and reported as done false, not as an
      // error in the result.
      sheet->Delete();
    } catch (const HostError& e) {
      // What code sees as an error the user sees in the host's message box.
      app_.UserMessage(e.what(), kVbExclamation);
      result.done = false;
      return;
    }
    app_.Show("deleted sheet " + sheet_name);
  });
}

GestureResult UserGestures::RenameSheet(const std::string& sheet_name, const std::string& new_name) {
  return Perform([&](GestureResult& result) {
    std::shared_ptr<Workbook> book = app_.ActiveWorkbook();
    if (!book) throw HostError(kErrObjectRequired, "No workbook is open");
    std::shared_ptr<Worksheet> sheet = book->GetWorksheet(sheet_name);
    try {
      // Throwing inside the try sends structure protection down the same message path as a name
      // that SetName refuses.
      if (book->ProtectStructure()) throw HostError(kErrObjectModel, "Workbook is protected and cannot be changed.");
      sheet->SetName(new_name);
    } catch (const HostError& e) {
      app_.UserMessage(e.what(), kVbExclamation);
      result.done = false;
      return;
    }
    app_.Show("renamed sheet " + sheet_name + " to " + new_name);
  });
}

GestureResult UserGestures::SetAutoFilterCriterion(int field, const std::string& criterion) {
  return Perform([&](GestureResult& result) {
    Worksheet& sheet = RequireSheet();
    const AutoFilterState* filter = sheet.AutoFilter();
    // Valid fields run from 1 to the filter range's column count. Anything else, or no AutoFilter,
    // is a HostError that Perform reports.
    if (filter == nullptr || field < 1 || field > filter->range.Columns()) {
      throw HostError(kErrObjectModel, "The sheet has no AutoFilter drop-down there");
    }
    // The drop-downs of a protected sheet work only where it allows AutoFilter.
    if (sheet.ProtectContents() && !sheet.Protection().allow_filtering) {
      app_.UserMessage(kProtectedCellMessage, kVbExclamation);
      result.done = false;
      return;
    }
    Range range = sheet.RangeOf(filter->range);
    {
      // The inner block ends the batch before the column name is looked up and shown.
      Application::ChangeBatch batch(app_);
      // An empty criterion is passed as an empty Variant, which is how "shows all" is requested.
      range.AutoFilter(field, criterion.empty() ? Variant() : Variant(criterion));
    }
    const std::string column = AutoFilterColumnName(sheet, field);
    app_.Show(criterion.empty() ? "column " + column + " shows all" : "filtered column " + column + " by " + criterion);
  });
}

GestureResult UserGestures::FollowHyperlink(const std::string& address) {
  return Perform([&](GestureResult& result) {
    Worksheet& sheet = RequireSheet();
    Range cell = sheet.GetRange(address).Cells(1, 1);
    std::optional<Hyperlink> link;
    // Every match overwrites link, so the last matching hyperlink in Hyperlinks order wins.
    for (const Hyperlink& h : sheet.Hyperlinks())
      if (h.anchor.Contains(cell.Row(), cell.Column())) link = h;
    if (!link) {
      app_.Select(cell);
      app_.Show("no hyperlink in " + cell.Address());
      result.done = false;
      return;
    }
    if (link->address.empty()) {
      // A place in this book: "Sheet!A1", "'My Bank'!B2" or a defined name.
      std::shared_ptr<Workbook> book = sheet.Parent();
      std::string place = link->sub_address;
      std::shared_ptr<Worksheet> target_sheet = sheet.shared_from_this();
      std::string target = place;
      // Using rfind keeps a '!' inside a quoted sheet name: "'A!B'!C1" splits into name "'A!B'"
      // and target "C1".
      size_t bang = place.rfind('!');
      if (bang != std::string::npos) {
        std::string name = place.substr(0, bang);
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
          name = name.substr(1, name.size() - 2);
          // Each doubled quote collapses to one. "O''Hara" becomes "O'Hara"; the search resumes
          // after the quote that remains.
          for (size_t i = name.find("''"); i != std::string::npos; i = name.find("''", i + 1)) name.erase(i, 1);
        }
        target_sheet = book->FindWorksheet(name);
        target = place.substr(bang + 1);
      }
      // If no sheet has that name, the whole place string is resolved on the current sheet.
      // Without a '!', the current sheet and the whole string are used.
      Range destination = target_sheet ? target_sheet->GetRange(target) : sheet.GetRange(place);
      // The destination's sheet is activated only when it differs from the active sheet.
      if (destination.Parent() != app_.ActiveSheet()) app_.Activate(*destination.Parent());
      app_.Select(destination);
    } else {
      // An external address is only reported in the shown output here.
      app_.Show("opened " + link->address);
    }
    // The event fires for both kinds of link, after any navigation.
    app_.Raise([&](ApplicationEvents& s) { s.SheetFollowHyperlink(sheet, *link); });
  });
}

GestureResult UserGestures::CopyFromOtherProgram(const std::string& text) {
  return Perform([&](GestureResult&) {
    // The text is placed on the clipboard as text copied from another program.
    app_.Clipboard().SetTextFromOtherProgram(text);
    app_.Show("another program copied text");
  });
}

}  // namespace platform
