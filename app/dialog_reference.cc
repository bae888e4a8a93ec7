/*
 * Generates a Markdown reference of the program's dialogs and the host's. For each entry of
 * Forms(), in order, it builds a fresh form and writes a heading with the form's caption and name,
 * where the user meets it, and a table of its non-timer controls in tab order. Optional list
 * contents from the entry's filler follow. Then comes one line per command button, taken from
 * ButtonLines under the key "FormName.controlName". Three fixed sections for host file dialogs and
 * a host message box close the text. UndescribedButtons and DescriptionsWithoutButton compare the
 * buttons of those forms with ButtonLines' keys, one direction each.
 */
#include "dialog_reference.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

#include <fmt/core.h>

#include "book/FAccountEdit.h"
#include "book/FSetupPeriods.h"
#include "console_driver.h"
#include "host/FAbout.h"
#include "import/FAccountMatch.h"
#include "import/FFormatConfirmation.h"
#include "import/FLoadAnalysis.h"
#include "income/FAddCategory.h"
#include "income/FISCatDelete.h"
#include "income/FISCatEdit.h"
#include "income/FISPeriodEdit.h"
#include "income/FISPeriodsSortOptions.h"
#include "platform/app/sort_dialog.h"
#include "platform/app/sort_warning.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "transactions/FTransactionAdd.h"

namespace velmora_app {
namespace {

using FormFactory = std::function<std::unique_ptr<platform::Form>()>;

// Each call of the returned factory default-constructs a new F. Every caller therefore gets the
// form in its designed state, with nothing left over from a previous use.
template <class F>
FormFactory Make() {
  return [] { return std::unique_ptr<platform::Form>(std::make_unique<F>()); };
}

// A list a command fills before it shows its dialog, as that command fills it: the
// list's items, one line saying when.
using ListFiller = std::function<std::string(platform::Form&)>;

// Every dialog, with where the user meets it and the lists its commands fill the same way
// every time.
struct FormEntry {
  // Called once per pass over Forms(); the form it returns is owned by that pass and destroyed at
  // the end of the loop iteration.
  FormFactory make;
  const char* shown_by;
  // Null for dialogs without a fixed list. DialogReference then omits the "Lists" section.
  ListFiller lists = nullptr;
};

std::string Items(const platform::ListControl& list) {
  std::string items;
  // Each item is quoted and items are joined by ", ", so items a and b give "a", "b"; an empty
  // list gives an empty string. Quotes inside an item are not escaped.
  for (int i = 0; i < list.ListCount(); ++i) items += fmt::format("{}\"{}\"", i > 0 ? ", " : "", list.List(i));
  return items;
}

// The row types, as Insert Category offers them for its new row, which is a Category; Edit
// Categories offers them for rows of one type, and an empty item first for rows of several.
std::string CategoryRowTypes(platform::Form& form) {
  // The static_cast is valid only because this filler is attached to the FISCatEdit entry alone.
  auto& dialog = static_cast<velmora::FISCatEdit&>(form);
  auto categories = velmora::NewCollection<velmora::CISCategory>();
  for (long type : {velmora::rtItem, velmora::rtUnallocated}) {
    auto category = std::make_shared<velmora::CISCategory>();
    category->enType = type;
    categories->Add(category);
  }
  // The items of cboType are read back from the dialog after SetParams with a two-category
  // collection (types rtItem and rtUnallocated). The reference therefore shows what the dialog
  // itself puts in the list.
  dialog.SetParams({1}, categories, 1);
  // FindControl's result is dereferenced and cast to a list without a check, so this relies on the
  // form having a list control named cboType.
  const auto& types = static_cast<const platform::ListControl&>(*dialog.FindControl("cboType"));
  return fmt::format(
      "- `cboType`: {}; Edit Categories of rows of several types puts an empty item first, which "
      "leaves each row's type as it is.\n",
      Items(types));
}

const std::vector<FormEntry>& Forms() {
  // Built once on first use. Its order is the order of the dialogs' sections in the reference.
  static const std::vector<FormEntry> kForms = {
      {Make<velmora::FAbout>(), "About Velmora Accounts (`ribbon rxAbout`)"},
      {Make<velmora::FSetupPeriods>(),
       "Time Range (`ribbon rxTimeRange`), and any command that needs a time range "
       "the book does not have yet"},
      {Make<velmora::FAccountEdit>(),
       "Add Account and Edit Accounts on the Accounts sheet (`ribbon rxAddAccount`, `ribbon rxEditAccounts`), a "
       "double-click on an account's row; its caption then says which"},
      {Make<velmora::FTransactionAdd>(),
       "Add Transactions on an account's data sheet and Add Adjustments on the Adjustments sheet "
       "(`ribbon rxAddTransactions`, `ribbon rxAddAdjustments`)"},
      {Make<velmora::FAddCategory>(), "Add Category on a data sheet (`ribbon rxAddCategory`)"},
      {Make<velmora::FISCatEdit>(),
       "Insert Category and Edit Categories on the Income Statement or the Budgets sheet (`ribbon rxInsertCategory`, "
       "`ribbon rxEditCategories`)",
       CategoryRowTypes},
      {Make<velmora::FISCatDelete>(),
       "Delete Categories (`ribbon rxDeleteCategories`) and the other commands that take categories away, once per "
       "category still in use, to choose the one that takes over its transactions and budget amounts"},
      {Make<velmora::FISPeriodEdit>(),
       "Add Period and Edit Period on the Income Statement (`ribbon rxAddPeriod`, `ribbon rxEditPeriod`), New "
       "Budget and Edit Budget on the Budgets sheet (`ribbon rxNewBudget`, `ribbon rxEditBudget`)"},
      {Make<velmora::FISPeriodsSortOptions>(),
       "Period Sort Options on the Income Statement (`ribbon rxPeriodSortOptions`)"},
      {Make<velmora::FAccountMatch>(),
       "Load Bank Statement (`ribbon rxLoadBankStatement`), for an OFX statement whose account is not in the book "
       "and for every QIF file"},
      {Make<velmora::FFormatConfirmation>(),
       "Load Bank Statement, when a QIF file's dates could be day or month first, or its amounts' comma or period "
       "could be the decimal mark"},
      {Make<velmora::FLoadAnalysis>(), "Load Bank Statement: what loading will do, before anything is loaded"},
      // The host's own dialogs.
      {Make<platform::SortWarning>(),
       "the host's Sort Ascending, Sort Descending and Sort (`builtin SortAscendingExcel`, `builtin "
       "SortDescendingExcel`, `builtin SortDialog`, the Standard toolbar's buttons) when the cells selected are part "
       "of a larger block of data; its Sort button reads \"&Sort...\" when the Sort dialog follows"},
      {Make<platform::SortDialog>(),
       "the host's Data > Sort (`builtin SortDialog`), for the block around the selection: its columns are offered by "
       "their headers, or as \"Column E\" with \"No header row\", the first key in the active cell's column; a list "
       "with an AutoFilter always has its header row"},
  };
  return kForms;
}

// What each button does, in one line.
const std::map<std::string, std::string>& ButtonLines() {
  // Keys take the form "FormName.controlName". Because this is an ordered map,
  // DescriptionsWithoutButton reports stale keys in sorted order.
  static const std::map<std::string, std::string> kLines = {
      {"FAbout.cmdCheckUpdates", "asks the web site whether a newer version is out and says so"},
      {"FAbout.cmdOK", "closes the box"},
      {"FSetupPeriods.cmdOK",
       "sets the time range; with \"Delete redundant data\" ticked it first asks before cutting months in use"},
      {"FSetupPeriods.cmdCancel", "leaves the time range as it was"},
      {"FAccountEdit.cmdUp", "moves the selected accounts one row up at once"},
      {"FAccountEdit.cmdDown", "moves the selected accounts one row down at once"},
      {"FAccountEdit.cmdOK", "checks the names, data sheet and number against the whole list and applies them"},
      {"FAccountEdit.cmdCancel",
       "drops the edit and rolls back the moves already made, leaving the accounts as they were"},
      {"FTransactionAdd.cmdOK", "adds the empty rows where chosen"},
      {"FTransactionAdd.cmdCancel", "adds nothing"},
      {"FAddCategory.cmdAdd", "adds a new item to the list and opens its name for typing (`label lsvCats NAME`)"},
      {"FAddCategory.cmdEdit", "opens the selected item's name for typing"},
      {"FAddCategory.cmdDelete", "takes the selected items off the list"},
      {"FAddCategory.cmdUndo", "takes back the last edit made in the dialog"},
      {"FAddCategory.cmdOK", "makes the list the book's categories: rows of the Income Statement above Unallocated"},
      {"FAddCategory.cmdCancel", "leaves the categories as they were"},
      {"FISCatEdit.cmdUp", "moves the selected rows one row up at once"},
      {"FISCatEdit.cmdDown", "moves the selected rows one row down at once"},
      {"FISCatEdit.cmdOK", "applies the caption and row type (a renamed category is renamed in every transaction)"},
      {"FISCatEdit.cmdCancel",
       "drops the caption and type and rolls back the moves already made, leaving the rows as they were"},
      {"FISCatDelete.cmdConfirm", "gives this category's uses to the category chosen in the list"},
      {"FISCatDelete.cmdAll", "gives the uses of this and every further category being deleted to the one chosen"},
      {"FISCatDelete.cmdCancel", "stops the deletion; no category is deleted"},
      {"FISPeriodEdit.cmdOK", "adds or changes the period (or budget) as chosen"},
      {"FISPeriodEdit.cmdCancel", "changes nothing"},
      {"FISPeriodsSortOptions.cmdOK",
       "stores the order and sorts the Income Statement's periods and the budgets by it"},
      {"FISPeriodsSortOptions.cmdCancel", "keeps the order as it was"},
      {"FAccountMatch.cmdOK", "takes the choice: a new account (through the account dialog), an existing one, or none"},
      {"FAccountMatch.cmdCancel", "stops the load; accounts made or changed for this file are taken back"},
      {"FFormatConfirmation.cmdOK", "reads the file's dates or amounts the way chosen"},
      {"FFormatConfirmation.cmdCancel", "stops the load; nothing is loaded"},
      {"FLoadAnalysis.cmdOK", "loads the new transactions (only with \"Proceed\" ticked)"},
      {"FLoadAnalysis.cmdCancel", "loads nothing"},
      {"SortWarning.cmdSort",
       "sorts the block of data around the selection, or with \"Continue with the current selection\" the cells "
       "selected alone"},
      {"SortWarning.cmdCancel", "sorts nothing"},
      {"SortDialog.cmdOK", "sorts the rows by the keys chosen, leaving a header row where it is"},
      {"SortDialog.cmdCancel", "sorts nothing"},
  };
  return kLines;
}

std::string Cell(std::string text) {
  std::string out;
  // Each "|" becomes "\|" so a value cannot split a Markdown table row into extra cells; "a|b"
  // becomes "a\|b".
  for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

bool IsButton(const platform::Control& control) { return control.Kind() == platform::ControlKind::kCommandButton; }

std::string ButtonKey(const platform::Form& form, const platform::Control& control) {
  // Uses the form's Name(), not its caption, so a caption a command changes at run time does not
  // change the key; for example "FAbout.cmdOK".
  return form.Name() + "." + control.Name();
}

// The host's Save As dialog is a file dialog, not a form: what it offers and refuses.
std::string SaveAsReference() {
  // Fixed text appended after all the forms, since this dialog has no form to read controls from.
  return "\n## Save As (the host's file dialog)\n\n"
         "Shown by: `save-as`; `save` of a book without a file, of a read-only book (after its message) and after a "
         "save that could not be written; Yes to the question about a changed book at `close` or `quit`, for such "
         "a book. A script answers with the file name (`> Budget.xlsm`) or `> Cancel`.\n\n"
         "It offers the book's own file type first (an Accounts Book, made from the macro-enabled template: \"Excel "
         "Macro-Enabled Workbook (*.xlsm)\"), then the other types the host writes; a name without an extension "
         "gets the first type's. It asks again, after a message, when the name:\n\n"
         "- has an extension no workbook has: \"This extension can not be used with the selected file type. ...\"\n"
         "- holds a character the host keeps out of book names (`: * ? \" < > | [ ]` in the file's own name; a "
         "folder's name is its own) or no name before its extension: \"'NAME' is not a valid file name. ...\"\n"
         "- is a file that exists: \"A file named 'NAME' already exists in this location. Do you want to replace "
         "it?\" (No asks again)\n"
         "- is the name of another open book or of the add-in, in any case and in any folder, or leads to another "
         "open book's file through a link, replacing it agreed to or not: \"You cannot save this workbook with the "
         "same name as another open workbook or add-in. Choose a different name, or close the other workbook or "
         "add-in before saving.\"\n"
         "- cannot be written (a folder that does not exist, a read-only folder or file, a name too long, a folder "
         "where the file would go, a full disk): \"Cannot save the workbook as 'PATH': REASON.\"\n\n"
         "Whatever is refused, nothing is written and the book stays open and changed.\n";
}

// A message of several lines, as one paragraph of the reference shows it.
std::string LinesAsBreaks(const std::string& text) {
  std::string out;
  // Each newline becomes "<br>", so a message of several lines stays inside one Markdown
  // paragraph.
  for (char c : text) out += c == '\n' ? std::string("<br>") : std::string(1, c);
  return out;
}

// The host's file-open dialog is not a form either: what it refuses.
std::string OpenFileReference() {
  // The host's not-found message is built for the placeholder file name NAME, so this section
  // follows that message's wording wherever it is defined.
  return fmt::format(
      "\n## Open (the host's file dialog)\n\n"
      "Shown by: Load Bank Statement (`ribbon rxLoadBankStatement`), titled \"Load Bank Statement\". A script "
      "answers with the file's path (`> statement.ofx`) or `> Cancel`, which loads nothing.\n\n"
      "Like the desktop's, it never gives a name that does not exist: it says so in a message box titled as the "
      "dialog, \"{}\" with the button OK, and asks again. A script answers `> OK`, then the dialog again.\n",
      LinesAsBreaks(platform::OpenFileNotFoundMessage("NAME")));
}

// The host's message for a typed formula it cannot read is a message box, not a form.
std::string FormulaProblemReference() {
  // The host's message text is inserted as it is, with no line-break conversion.
  return fmt::format(
      "\n## A formula the host cannot read (the host's message box)\n\n"
      "Shown by: `type` of a formula the host cannot read (`=`, `=1+`, `=SUM(`, `=)`) into a cell not formatted as "
      "text: \"{}\" with the button OK. A script answers `> OK`; the cell stays as it was, the Undo entry stays "
      "the one before, and the script goes on. In a cell formatted as text (`@`) the same text is entered as a "
      "text; a formula that code writes and the host cannot read is run-time error 1004.\n",
      platform::kFormulaProblemMessage);
}

}  // namespace

std::string DialogReference() {
  std::string out =
      "# Dialogs\n\n"
      "Every dialog of Velmora Accounts, and the host's own dialogs a script answers, as `velmora`\n"
      "shows it when it opens, with the state the dialog is designed in: a command fills in its\n"
      "lists and values, and may change its caption, before it shows it; a list a command always\n"
      "fills the same way is listed under the controls. A script answers a dialog\n"
      "with its controls' names (see README.md): `set` or `type` a TextBox, `select` an item of a\n"
      "ComboBox or ListBox, `check` or `uncheck` a CheckBox, `click` an OptionButton or\n"
      "CommandButton, `label` a ListView item; `press Enter` clicks the default button and\n"
      "`press Esc` the cancel button.\n\n"
      "This file is generated from the forms by the test `velmora_dialogs`; after a change to a\n"
      "form, regenerate it with `VELMORA_UPDATE_DIALOGS=1 build/app/velmora_dialogs_test`.\n";
  for (const FormEntry& entry : Forms()) {
    // A new form for each entry, so the table shows the designed state and the lists filler below
    // works on an untouched form.
    const std::unique_ptr<platform::Form> form = entry.make();
    out += fmt::format("\n## {} (`{}`)\n\nShown by: {}.\n\n", form->Caption(), form->Name(), entry.shown_by);
    out += "| control | kind | caption or value |\n|---|---|---|\n";
    std::vector<const platform::Control*> buttons;
    for (const platform::Control* control : form->TabOrder()) {
      // Timers are skipped, since a dialog shows nothing for them and a script cannot answer them.
      if (control->Kind() == platform::ControlKind::kTimer) continue;
      std::string state;
      if (!control->Visible()) state += " (hidden at first)";
      if (!control->Enabled()) state += " (disabled at first)";
      // "<br>" as the line break keeps a value of several lines in one table row. Cell then
      // escapes any "|".
      std::string shown = Cell(ControlDescription(*control, "<br>")) + state;
      // When a control's description is empty but it carries a state, the text starts with a
      // blank; for example a hidden empty box gives " (hidden at first)". The blank is removed so
      // the cell starts with text.
      if (shown.starts_with(' ')) shown.erase(0, 1);
      out += fmt::format("| `{}` | {} | {} |\n", control->Name(), platform::ControlKindName(control->Kind()), shown);
      // Buttons are gathered in tab order so the Buttons list follows the table's order.
      if (IsButton(*control)) buttons.push_back(control);
    }
    // The filler runs after the table has been written, so any changes it makes to the form do not
    // show in the control table.
    if (entry.lists) out += "\nLists, as the command fills them:\n\n" + entry.lists(*form);
    // A dialog with no command button gets no "Buttons" heading.
    if (buttons.empty()) continue;
    out += "\nButtons:\n\n";
    for (const platform::Control* button : buttons) {
      // A button with no entry in ButtonLines is written with "?" so the reference still
      // generates; UndescribedButtons lists such buttons.
      auto line = ButtonLines().find(ButtonKey(*form, *button));
      out += fmt::format("- `{}` ({}): {}.\n", button->Name(), button->DisplayValue(),
                         line == ButtonLines().end() ? "?" : line->second);
    }
  }
  // The three host sections are always appended after every form, in this fixed order.
  out += SaveAsReference();
  out += OpenFileReference();
  out += FormulaProblemReference();
  return out;
}

// Keys of buttons on the listed forms that ButtonLines does not describe, in the order of Forms()
// and then tab order. An empty result means every button has a line.
std::vector<std::string> UndescribedButtons() {
  std::vector<std::string> missing;
  for (const FormEntry& entry : Forms()) {
    const std::unique_ptr<platform::Form> form = entry.make();
    for (const platform::Control* control : form->TabOrder()) {
      if (IsButton(*control) && !ButtonLines().count(ButtonKey(*form, *control))) {
        missing.push_back(ButtonKey(*form, *control));
      }
    }
  }
  return missing;
}

std::vector<std::string> DescriptionsWithoutButton() {
  std::set<std::string> buttons;
  // All button keys of the listed forms are collected first, so each ButtonLines key can be
  // checked in one lookup.
  for (const FormEntry& entry : Forms()) {
    const std::unique_ptr<platform::Form> form = entry.make();
    for (const platform::Control* control : form->TabOrder()) {
      if (IsButton(*control)) buttons.insert(ButtonKey(*form, *control));
    }
  }
  std::vector<std::string> stale;
  // Each ButtonLines key that matches no button on any listed form is stale. When both this result
  // and UndescribedButtons are empty, the descriptions and the buttons correspond one to one.
  for (const auto& [key, line] : ButtonLines()) {
    if (!buttons.count(key)) stale.push_back(key);
  }
  return stale;
}

}  // namespace velmora_app
