/*
 * Drives the application through the user_ gesture driver and through direct code calls, and
 * checks what the host does on saving, closing, quitting, typing, clicking and sheet gestures. The
 * results are read from the lines the events_ recorder wrote, the writes store_ recorded, the
 * dialogs and messages the scripted ui_ expected and answered, and the books' state afterwards.
 * Each test queues its dialog answers on ui_ before the gesture that shows them, in the order they
 * appear. SaveCloseTest and FormulaTypingTest use the AppTest fixture unchanged; TypingTest adds a
 * protected sheet with a list rule, and SheetGesturesTest a book of three sheets.
 */
#include "platform/app/user_gestures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/app/test_fixture.h"
#include "platform/office/ribbon.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/snapshot.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SaveCloseTest : public AppTest {};

// A freshly made book starts marked saved, one SetValue clears the mark and SaveWorkbook sets it
// again; code's save raises WorkbookBeforeSave with SaveAsUI=False, as it shows no dialog.
TEST_F(SaveCloseTest, AnyChangeClearsSavedAndASaveSetsIt) {
  auto a = Book("A.xlsx");
  EXPECT_TRUE(a->Saved());
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  EXPECT_FALSE(a->Saved());
  EXPECT_TRUE(app_.SaveWorkbook(*a));
  EXPECT_TRUE(a->Saved());
  // Each recorded save reads "<path written> <- <the book's name when the save began>", so a Save
  // As under a new name still shows the old one on the right.
  EXPECT_THAT(store_.saves, ElementsAre("/books/A.xlsx <- A.xlsx"));
  EXPECT_THAT(events_.lines, ElementsAre("SheetChange Sheet1!$A$1", "WorkbookBeforeSave A.xlsx SaveAsUI=False"));
}

// In manual calculation a save calculates first, so the figure it writes is current.
TEST_F(SaveCloseTest, ASaveInManualCalculationCalculatesFirst) {
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetFormula(Variant("=B1*2"));
  app_.SetCalculation(kXlCalculationManual);
  Sheet(a).GetRange("B1").SetValue(Variant(4));
  // Manual calculation leaves A1 at the 0 it got while B1 was empty, although B1 now holds 4.
  EXPECT_EQ(Sheet(a).GetRange("A1").Value(), Variant(0));
  events_.Clear();
  EXPECT_TRUE(app_.SaveWorkbook(*a));
  // The calculation comes after WorkbookBeforeSave and before the write; A1 then holds 4 * 2 = 8,
  // and the calculation mode is still manual after the save.
  EXPECT_THAT(events_.lines, ElementsAre("WorkbookBeforeSave A.xlsx SaveAsUI=False", "SheetCalculate Sheet1"));
  EXPECT_EQ(Sheet(a).GetRange("A1").Value(), Variant(8));
  EXPECT_EQ(app_.Calculation(), kXlCalculationManual);
}

// The calculation waits for the file's name: a Save As the user gives up in its dialog
// leaves every figure waiting, one that goes ahead calculates before the book is written.
TEST_F(SaveCloseTest, ASaveAsInManualCalculationCalculatesOnlyOnceTheNameIsChosen) {
  auto b = Book("B.xlsx");
  auto a = Book("A.xlsx");  // the active book
  Sheet(a).GetRange("A1").SetFormula(Variant("=B1*2"));
  Sheet(b).GetRange("A1").SetFormula(Variant("=B1+1"));
  app_.SetCalculation(kXlCalculationManual);
  Sheet(a).GetRange("B1").SetValue(Variant(4));
  Sheet(b).GetRange("B1").SetValue(Variant(9));
  events_.Clear();

  ui_.ExpectOpenFileCancelled();
  EXPECT_FALSE(user_.SaveAs().done);
  EXPECT_THAT(events_.lines, ElementsAre("WorkbookBeforeSave A.xlsx SaveAsUI=True"));
  // With the dialog given up, only WorkbookBeforeSave is raised and neither book recalculates: A's
  // A1 stays 0 and B's A1 stays at the empty B1 + 1 = 1.
  EXPECT_EQ(Sheet(a).GetRange("A1").Value(), Variant(0));
  EXPECT_EQ(Sheet(b).GetRange("A1").Value(), Variant(1));
  EXPECT_THAT(store_.saves, IsEmpty());

  events_.Clear();
  ui_.ExpectOpenFile({"/books/C.xlsx"});
  EXPECT_TRUE(user_.SaveAs().done);
  // Once a name is chosen, both open books are calculated, one SheetCalculate for each book's
  // Sheet1, giving 8 in A and 9 + 1 = 10 in B; only the active book A is written.
  EXPECT_THAT(events_.lines,
              ElementsAre("WorkbookBeforeSave A.xlsx SaveAsUI=True", "SheetCalculate Sheet1", "SheetCalculate Sheet1"));
  EXPECT_EQ(Sheet(a).GetRange("A1").Value(), Variant(8));
  EXPECT_EQ(Sheet(b).GetRange("A1").Value(), Variant(10));
  EXPECT_THAT(store_.saves, ElementsAre("/books/C.xlsx <- A.xlsx"));
}

TEST_F(SaveCloseTest, CancelInBeforeSaveStopsTheSave) {
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  events_.cancel_save = true;
  // A sink's cancel makes code's save return false, and the user's Save is refused the same way;
  // the book keeps its change mark and nothing is written.
  EXPECT_FALSE(app_.SaveWorkbook(*a));
  GestureResult result = user_.Save();
  EXPECT_FALSE(result.done);
  EXPECT_FALSE(a->Saved());
  EXPECT_THAT(store_.saves, IsEmpty());
}

// A book never saved has no path: the user's Save goes to the Save As dialog (SaveAsUI=True),
// while code's SaveWorkbook writes into the default folder under the book's name plus the default
// extension.
TEST_F(SaveCloseTest, ANewBookIsSavedWithTheSaveAsDialogByTheUserAndIntoTheDefaultFolderByCode) {
  auto book = app_.AddWorkbook();
  events_.Clear();
  ui_.ExpectOpenFileCancelled();
  EXPECT_FALSE(user_.Save().done);
  EXPECT_THAT(events_.lines, ElementsAre("WorkbookBeforeSave Book1 SaveAsUI=True"));

  ui_.ExpectOpenFile({"/home/me/Budget.xlsx"});
  EXPECT_TRUE(user_.Save().done);
  EXPECT_EQ(book->FullName(), "/home/me/Budget.xlsx");

  auto other = app_.AddWorkbook();
  EXPECT_TRUE(app_.SaveWorkbook(*other));
  EXPECT_EQ(other->FullName(), "/home/user/Documents/Book2.xlsx");
  EXPECT_TRUE(app_.SaveWorkbookAs(*other, "/tmp/Copy.xlsx"));
  EXPECT_EQ(other->Name(), "Copy.xlsx");
}

// Code's save of a book never saved writes it into the default folder as its own kind of
// file, the one its template makes, as the Save As dialog offers first.
TEST_F(SaveCloseTest, CodesSaveOfANewBookWritesTheKindOfFileItsTemplateMakes) {
  struct Case {
    const char* label;
    const char* version;
    const char* template_path;  // empty: a blank book
    const char* saved;
  };
  const Case kCases[] = {
      {"a blank book", "16.0", "", "/home/user/Documents/Book1.xlsx"},
      {"a macro-enabled template's", "16.0", "/t/Accounts.xltm", "/home/user/Documents/Accounts1.xlsm"},
      {"a template's", "16.0", "/t/Plain.xltx", "/home/user/Documents/Plain1.xlsx"},
      {"an older host's blank book", "11.0", "", "/home/user/Documents/Book1.xls"},
      {"an older host's template's", "11.0", "/t/Old.xlt", "/home/user/Documents/Old1.xls"},
  };
  for (const Case& c : kCases) {
    // Each case builds its own Application for the given version, so its book is numbered from
    // one: Book1, or the template's name followed by 1. Under 11.0 both blank and template books
    // are saved as .xls; under 16.0 an .xltm template gives .xlsm and the others .xlsx.
    Application app(MakeOptions(c.version));
    // store_ belongs to the fixture and is shared by every case, so a template path is added only
    // if it is not there yet.
    if (*c.template_path != '\0' && !store_.HasFile(c.template_path))
      store_.AddFile(c.template_path, [](const SheetLimits& l) { return Workbook::Create("T", l, 1); });
    auto book = app.AddWorkbook(c.template_path);
    EXPECT_TRUE(app.SaveWorkbook(*book)) << c.label;
    EXPECT_EQ(book->FullName(), c.saved) << c.label;
  }
}

// Templates whose names differ only in the case of a letter number their books from one
// count, as the host would otherwise open two books of one name.
TEST_F(SaveCloseTest, TemplatesOfOneNameInAnyLetterCaseNumberTheirBooksOnFromOneCount) {
  // The four paths make two pairs of names equal apart from letter case, one pair with a non-ASCII
  // letter; the second book of each pair gets 2, not 1, so the two never share a name.
  for (const char* path : {"/t/Äpfel.xltx", "/u/äPFEL.xltx", "/u/Budget.xltx", "/t/BUDGET.xltx"})
    store_.AddFile(path, [](const SheetLimits& l) { return Workbook::Create("T", l, 1); });
  EXPECT_EQ(app_.AddWorkbook("/t/Äpfel.xltx")->Name(), "Äpfel1");
  EXPECT_EQ(app_.AddWorkbook("/u/äPFEL.xltx")->Name(), "äPFEL2");
  EXPECT_EQ(app_.AddWorkbook("/u/Budget.xltx")->Name(), "Budget1");
  EXPECT_EQ(app_.AddWorkbook("/t/BUDGET.xltx")->Name(), "BUDGET2");
}

TEST_F(SaveCloseTest, SaveKeepsABookInItsOwnFileWithoutAsking) {
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  // A book with its own writable file saves in place: the ui_ transcript stays empty.
  GestureResult result = user_.Save();
  EXPECT_TRUE(result.done);
  EXPECT_TRUE(a->Saved());
  EXPECT_THAT(store_.saves, ElementsAre("/books/A.xlsx <- A.xlsx"));
  EXPECT_THAT(ui_.Transcript(), IsEmpty());
}

TEST_F(SaveCloseTest, SaveAsOntoAnExistingFileAsksBeforeReplacingIt) {
  store_.AddFile("/books/notes.xlsx", [](const SheetLimits& l) { return Workbook::Create("x", l, 1); });
  const std::string kReplace =
      "A file named '/books/notes.xlsx' already exists in this location. Do you want to replace it?";
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetValue(Variant(1));

  // No goes back to the dialog, where the user may choose another name or give up.
  ui_.ExpectOpenFile({"/books/notes.xlsx"})
      .ExpectMsgBox(MsgBoxExpectation{kReplace, false, kVbNo, kVbYesNo + kVbExclamation})
      .ExpectOpenFileCancelled();
  // Answering No and then giving up the dialog writes nothing and leaves the book's name and
  // change mark as they were.
  EXPECT_FALSE(user_.SaveAs().done);
  EXPECT_THAT(store_.saves, IsEmpty());
  EXPECT_EQ(a->Name(), "A.xlsx");
  EXPECT_FALSE(a->Saved());

  ui_.ExpectOpenFile({"/books/notes.xlsx"}).ExpectMsgBox(kReplace, kVbYes);
  EXPECT_TRUE(user_.SaveAs().done);
  EXPECT_THAT(store_.saves, ElementsAre("/books/notes.xlsx <- A.xlsx"));
  // After Yes the book takes the replaced file's full name, so later saves go there.
  EXPECT_EQ(a->FullName(), "/books/notes.xlsx");

  // A new name asks nothing.
  ui_.ExpectOpenFile({"/books/B.xlsm"});
  EXPECT_TRUE(user_.SaveAs().done);
  EXPECT_EQ(a->FullName(), "/books/B.xlsm");
}

TEST_F(SaveCloseTest, SaveAsTakesOnlyAWorkbookFileName) {
  const std::string kRefused =
      "This extension can not be used with the selected file type. Change the file extension in the File name "
      "text box or select a different file type by changing the Save as type.";
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  // The refusal leaves the dialog open for another name.
  ui_.ExpectOpenFile({"/books/notes.txt"}).ExpectMsgBox(kRefused, kVbOK).ExpectOpenFileCancelled();
  // The refusal of a .txt name is answered OK and the dialog comes back; giving it up ends the
  // Save As with nothing written.
  EXPECT_FALSE(user_.SaveAs().done);
  EXPECT_THAT(store_.saves, IsEmpty());

  // A name without an extension gets the dialog's own.
  ui_.ExpectOpenFile({"/books/Budget"});
  EXPECT_TRUE(user_.SaveAs().done);
  EXPECT_EQ(a->FullName(), "/books/Budget.xlsx");
  // The extension decides the kind of file, in any case.
  ui_.ExpectOpenFile({"/books/Budget.XLSM"});
  EXPECT_TRUE(user_.SaveAs().done);
  // The extension is kept as typed, .XLSM here, not folded to lower case.
  EXPECT_EQ(a->FullName(), "/books/Budget.XLSM");
}

TEST_F(SaveCloseTest, SaveAsOffersTheBooksOwnTypeFirstAndGivesANameItsExtension) {
  store_.AddFile("/templates/Accounts.xltm", [](const SheetLimits& l) { return Workbook::Create("x", l, 1); });
  auto book = app_.AddWorkbook("/templates/Accounts.xltm");
  ui_.ExpectOpenFile({"/books/Mine"});
  EXPECT_TRUE(user_.SaveAs().done);
  // A book made from an .xltm template is offered the macro-enabled type first, so the name Mine,
  // typed without an extension, becomes Mine.xlsm.
  EXPECT_EQ(book->FullName(), "/books/Mine.xlsm");
  // The last thing shown is the dialog, whose text is its filter list in pairs of description and
  // pattern, the book's own type first.
  EXPECT_EQ(ui_.Transcript().back().text,
            "Excel Macro-Enabled Workbook,*.xlsm,Excel Workbook,*.xlsx,Excel Template,*.xltx,"
            "Excel Macro-Enabled Template,*.xltm");
}

TEST_F(SaveCloseTest, SaveAsRefusesAFileNameTheHostKeepsOutOfBookNames) {
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  // Each name holds a character refused in a book name (colon, asterisk, question mark, quote,
  // angle bracket, bar, square bracket) or is only an extension or a blank and a dot; each one is
  // told, answered OK, and the dialog is then given up.
  const char* kRefused[] = {"a:b*c?.xlsx", "a\"b.xlsx", "a<b>.xlsx", "a|b.xlsx", "My[1].xlsm", "x]y", ".xlsx", " ."};
  for (const char* name : kRefused) {
    ui_.ExpectOpenFile({std::string("/books/") + name})
        .ExpectMsgBox(MsgBoxExpectation{"is not a valid file name", true, kVbOK, kVbOKOnly + kVbExclamation})
        .ExpectOpenFileCancelled();
    EXPECT_FALSE(user_.SaveAs().done) << name;
  }
  EXPECT_THAT(store_.saves, IsEmpty());
  EXPECT_FALSE(a->Saved());
  // The folder's name is the folder's own.
  ui_.ExpectOpenFile({"/books/[2026]/Budget.xlsx"});
  // Square brackets are refused only in the file's own name: a folder in brackets passes, and the
  // book takes the full path.
  EXPECT_TRUE(user_.SaveAs().done);
  EXPECT_EQ(a->FullName(), "/books/[2026]/Budget.xlsx");
}

// The open book a.xlsx and the add-in Tools.xlam hold their names; each case tries to save a
// second book under a's name in some form and expects the refusal, no write, the change mark kept
// and, for a new book, still no path.
TEST_F(SaveCloseTest, ASaveUnderTheNameOfAnotherOpenBookOrAddinWritesNothing) {
  const std::string kRefused =
      "You cannot save this workbook with the same name as another open workbook or add-in. Choose a different "
      "name, or close the other workbook or add-in before saving.";
  store_.AddFile("/books/a.xlsx", [](const SheetLimits& l) { return Workbook::Create("x", l, 1); });
  auto a = app_.OpenWorkbook("/books/a.xlsx");
  Addin("Tools.xlam");
  struct Case {
    const char* label;
    bool new_book;  // the first save of a new workbook, else a Save As
    std::string chosen;
    bool replace_question;
  };
  const Case kCases[] = {
      {"its file, replacing it answered Yes", false, "/books/a.xlsx", true},
      {"its name in another folder and case", false, "/elsewhere/A.XLSX", false},
      {"a new workbook's first save", true, "/elsewhere/a", false},
  };
  for (const Case& c : kCases) {
    // Each case closes its b unsaved at the end, so the next case starts from a fresh book.
    auto b = c.new_book ? app_.AddWorkbook() : Book("b.xlsx");
    Sheet(b).GetRange("A1").SetValue(Variant(2));
    ui_.ExpectOpenFile({c.chosen});
    // Choosing a's own file first asks to replace it; Yes then leads to the refusal, not to a
    // write.
    if (c.replace_question) ui_.ExpectMsgBoxContaining("already exists in this location", kVbYes);
    ui_.ExpectMsgBox(MsgBoxExpectation{kRefused, false, kVbOK, kVbOKOnly + kVbExclamation}).ExpectOpenFileCancelled();
    EXPECT_FALSE((c.new_book ? user_.Save() : user_.SaveAs()).done) << c.label;
    EXPECT_THAT(store_.saves, IsEmpty()) << c.label;
    EXPECT_FALSE(b->Saved()) << c.label;
    EXPECT_EQ(b->Path().empty(), c.new_book) << c.label;
    app_.CloseWorkbook(*b, false);
  }

  // Code's save fails as the host's does, under the add-in's name too.
  auto b = Book("b.xlsx");
  // Code gets the same refusal as a HostError with the same text, for an open book's name in
  // another folder and case and for the add-in's name in any case.
  for (const char* path : {"/elsewhere/A.xlsx", "/addins/tools.XLAM"}) {
    try {
      app_.SaveWorkbookAs(*b, path);
      ADD_FAILURE() << path << ": saved";
    } catch (const HostError& e) {
      EXPECT_EQ(e.what(), kRefused) << path;
    }
  }
  EXPECT_THAT(store_.saves, IsEmpty());

  // A book's own file stays its own.
  app_.Activate(*a);
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  ui_.ExpectOpenFile({"/books/a.xlsx"}).ExpectMsgBoxContaining("already exists in this location", kVbYes);
  EXPECT_TRUE(user_.SaveAs().done);
  EXPECT_THAT(store_.saves, ElementsAre("/books/a.xlsx <- a.xlsx"));
}

// The host tells books apart by name with its one case folding, every letter alike: a
// name that differs from an open book's only in the case of any letter is that book's,
// to find, to open, to save under and in a formula.
TEST_F(SaveCloseTest, BookNamesThatDifferOnlyInTheCaseOfAnyLetterAreOneBook) {
  const std::string kRefused =
      "You cannot save this workbook with the same name as another open workbook or add-in. Choose a different "
      "name, or close the other workbook or add-in before saving.";
  struct Case {
    const char* label;
    std::string open;
    std::string other;
  };
  const Case kCases[] = {
      {"A with umlaut", "Ärger.xlsx", "ärger.xlsx"},
      {"E with acute", "été.xlsx", "ÉTÉ.xlsx"},
      {"Greek sigma, final and in capitals", "Σοφός.xlsx", "ΣΟΦΌΣ.xlsx"},
      {"ASCII", "Budget.xlsx", "BUDGET.xlsx"},
  };
  // Each pair must name one book: the book opened under one spelling is found by the other, a file
  // of the other spelling from another folder is not opened, a formula naming the other spelling
  // reads 7 * 2 = 14, and a Save As of another book under it is refused. The Greek case needs the
  // final sigma and the capital to fold alike.
  for (const Case& c : kCases) {
    auto book = Book(c.open);
    Sheet(book).GetRange("A1").SetValue(Variant(7));
    EXPECT_EQ(app_.FindWorkbook(c.other), book) << c.label;

    const std::string elsewhere = "/elsewhere/" + c.other;
    store_.AddFile(elsewhere, [](const SheetLimits& l) { return Workbook::Create("x", l, 1); });
    try {
      app_.OpenWorkbook(elsewhere);
      ADD_FAILURE() << c.label << ": opened a second book";
    } catch (const HostError& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith("A document with the name '" + c.other + "' is already open."))
          << c.label;
    }

    auto reader = Book("Reader.xlsx");
    Sheet(reader).GetRange("A1").SetFormula(Variant("='[" + c.other + "]Sheet1'!A1*2"));
    EXPECT_EQ(Sheet(reader).GetRange("A1").Value(), Variant(14)) << c.label;
    try {
      app_.SaveWorkbookAs(*reader, elsewhere);
      ADD_FAILURE() << c.label << ": saved under the open book's name";
    } catch (const HostError& e) {
      EXPECT_EQ(e.what(), kRefused) << c.label;
    }
    app_.CloseWorkbook(*reader, false);
    app_.CloseWorkbook(*book, false);
  }
  EXPECT_THAT(store_.saves, IsEmpty());
  // Each case closes both its books unsaved, so none is left open at the end.
  EXPECT_EQ(app_.WorkbookCount(), 0);
}

TEST_F(SaveCloseTest, AFileTheSessionMayNotWriteOpensReadOnlyAndItsSaveAsksForAnotherName) {
  store_.AddFile("/books/RO.xlsx", [](const SheetLimits& l) { return Workbook::Create("x", l, 1); });
  store_.read_only = {"/books/RO.xlsx"};
  // A file on the store's read_only list opens read-only; its Save first says so, then after OK
  // shows the Save As dialog, and once written under another name the book is no longer read-only.
  EXPECT_EQ(user_.Open("/books/RO.xlsx").Text(), "opened RO.xlsx (read-only)\n");
  auto book = app_.ActiveWorkbook();
  Sheet(book).GetRange("A1").SetValue(Variant(1));
  ui_.ExpectMsgBox(
         "'RO.xlsx' is read-only. To save a copy, click OK, then give the workbook a new name in the Save As dialog "
         "box.",
         kVbOK)
      .ExpectOpenFile({"/books/Copy.xlsx"});
  EXPECT_TRUE(user_.Save().done);
  EXPECT_THAT(store_.saves, ElementsAre("/books/Copy.xlsx <- RO.xlsx"));
  EXPECT_FALSE(book->ReadOnly());
}

TEST_F(SaveCloseTest, AFailedSaveOfTheUsersSaysWhyAndOffersSaveAsWhileCodesRaises) {
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  // Here the book opened writable but its file can no longer be written, which differs from a book
  // opened read-only.
  store_.read_only = {"/books/A.xlsx"};
  const std::string kWhy = "Cannot access read-only document '/books/A.xlsx'.";
  // Save, and Yes at close: the message, then the Save As dialog; given up, the book
  // stays open and changed.
  ui_.ExpectMsgBox(MsgBoxExpectation{kWhy, false, kVbOK, kVbOKOnly + kVbExclamation}).ExpectOpenFileCancelled();
  GestureResult saved = user_.Save();
  EXPECT_FALSE(saved.done);
  // error stays empty: the failure is told to the user by the message, not returned.
  EXPECT_TRUE(saved.error.empty()) << saved.error;
  // At close, Yes leads into the same message and dialog; giving the dialog up keeps the book open
  // and changed.
  ui_.ExpectMsgBox("Want to save your changes to 'A.xlsx'?", kVbYes).ExpectMsgBox(kWhy, kVbOK).ExpectOpenFileCancelled();
  EXPECT_FALSE(user_.Close().done);
  EXPECT_FALSE(a->IsClosed());
  EXPECT_FALSE(a->Saved());
  // Code's SaveWorkbook gets no message or dialog and throws HostError instead.
  EXPECT_THROW(app_.SaveWorkbook(*a), HostError);
  // Another name saves it.
  ui_.ExpectMsgBox(kWhy, kVbOK).ExpectOpenFile({"/books/B.xlsx"});
  EXPECT_TRUE(user_.Save().done);
  EXPECT_THAT(store_.saves, ElementsAre("/books/B.xlsx <- A.xlsx"));
}

// A save that writes nothing leaves the book marked as it was before the save began,
// changed or not, whatever the handlers of WorkbookBeforeSave wrote into it (here a figure,
// as an add-in computing what the file is to hold); what they wrote stays.
TEST_F(SaveCloseTest, ASaveThatWritesNothingLeavesTheBookMarkedAsBefore) {
  // The sink writes a number one higher at each WorkbookBeforeSave into B1, so the test can tell
  // that the handler ran and that its write stayed although nothing was saved.
  struct FigureWriter : ApplicationEvents {
    void WorkbookBeforeSave(Workbook& wb, bool, bool&) override {
      wb.GetWorksheet(1)->GetRange("B1").SetValue(Variant(++writes));
    }
    int writes = 0;
  };
  const std::string kReadOnly =
      "'A.xlsx' is read-only. To save a copy, click OK, then give the workbook a new name in the Save As dialog box.";
  struct Case {
    const char* label;
    bool changed;         // the book had changes of its own before the save
    bool read_only;       // the book was opened read-only
    bool file_read_only;  // its file cannot be written
    std::function<void(ScriptedDriver&)> answers;
    std::function<void(Workbook&)> save;
  };
  const auto save_as = [this](Workbook&) { EXPECT_FALSE(user_.SaveAs().done); };
  const auto save = [this](Workbook&) { EXPECT_FALSE(user_.Save().done); };
  const auto cancelled = [](ScriptedDriver& ui) { ui.ExpectOpenFileCancelled(); };
  // Each case pairs the answers it queues with the gesture it makes, so every way a save can end
  // without writing is tried: a cancelled dialog, a refused name, the read-only question, a file
  // that cannot be written, Yes at close, and code's refused name.
  const Case kCases[] = {
      {"the Save As dialog cancelled", false, false, false, cancelled, save_as},
      {"the Save As dialog of a changed book cancelled", true, false, false, cancelled, save_as},
      {"a name refused, then cancelled", false, false, false,
       [](ScriptedDriver& ui) {
         ui.ExpectOpenFile({"/books/a:b.xlsx"})
             .ExpectMsgBoxContaining("is not a valid file name", kVbOK)
             .ExpectOpenFileCancelled();
       },
       save_as},
      {"the read-only question cancelled", false, true, false,
       [&](ScriptedDriver& ui) { ui.ExpectMsgBox(kReadOnly, kVbCancel); }, save},
      {"the read-only question's Save As cancelled", false, true, false,
       [&](ScriptedDriver& ui) { ui.ExpectMsgBox(kReadOnly, kVbOK).ExpectOpenFileCancelled(); }, save},
      {"a file that cannot be written, then cancelled", false, false, true,
       [](ScriptedDriver& ui) {
         ui.ExpectMsgBoxContaining("Cannot access read-only document", kVbOK).ExpectOpenFileCancelled();
       },
       save},
      {"Yes at close, a file that cannot be written, then cancelled", true, false, true,
       [](ScriptedDriver& ui) {
         ui.ExpectMsgBox("Want to save your changes to 'A.xlsx'?", kVbYes)
             .ExpectMsgBoxContaining("Cannot access read-only document", kVbOK)
             .ExpectOpenFileCancelled();
       },
       [this](Workbook&) { EXPECT_FALSE(user_.Close().done); }},
      {"code's save under a name refused", false, false, false, [](ScriptedDriver&) {},
       [this](Workbook& book) { EXPECT_THROW(app_.SaveWorkbookAs(book, "/books/a:b.xlsx"), HostError); }},
  };
  FigureWriter writer;
  app_.AddEventSink(&writer);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto a = Book("A.xlsx");
    if (c.changed) Sheet(a).GetRange("A1").SetValue(Variant(1));
    // The read-only setting and the store's list are set afresh for each case, since store_
    // outlives every iteration.
    a->SetReadOnly(c.read_only);
    store_.read_only.clear();
    if (c.file_read_only) store_.read_only.push_back("/books/A.xlsx");
    writer.writes = 0;
    c.answers(ui_);
    c.save(*a);
    // The mark depends only on c.changed: the handler's write into B1 during a save that wrote
    // nothing does not mark the book changed, and an earlier change in A1 keeps it changed.
    EXPECT_EQ(a->Saved(), !c.changed);
    // B1 is checked only where the handler ran; a save stopped before WorkbookBeforeSave leaves
    // writes at 0.
    if (writer.writes > 0) EXPECT_EQ(Sheet(a).GetRange("B1").Value(), Variant(writer.writes));
    EXPECT_THAT(store_.saves, IsEmpty());
    app_.CloseWorkbook(*a, false);
  }
  app_.RemoveEventSink(&writer);
}

// The transcript of a Save As names only the file written: a name whose file could not be
// written is told in its message, and no save of it is shown.
TEST_F(SaveCloseTest, ASaveAsShowsOnlyTheNameItWrote) {
  auto a = Book("A.xlsx");
  store_.read_only = {"/books/Locked.xlsx"};
  ui_.ExpectOpenFile({"/books/Locked.xlsx"})
      .ExpectMsgBoxContaining("Cannot access read-only document", kVbOK)
      .ExpectOpenFile({"/books/Copy.xlsx"});
  const GestureResult saved = user_.SaveAs();
  EXPECT_TRUE(saved.done);
  std::vector<std::string> saves;
  // Only lines beginning with "Save As" or "saved" are kept; the attempt on the locked name must
  // show neither, so the list holds only the copy's dialog line and its write.
  for (const std::string& line : saved.shown) {
    if (line.rfind("Save As", 0) == 0 || line.rfind("saved", 0) == 0) saves.push_back(line);
  }
  EXPECT_THAT(saves, ElementsAre("Save As /books/Copy.xlsx", "saved /books/Copy.xlsx"));
}

TEST_F(SaveCloseTest, ABookNamedWithApostrophesRunsItsOwnOpenMacro) {
  // Each name carries apostrophes, an exclamation mark, or doubled and trailing blanks; the test
  // expects the book's Workbook_Open to run exactly once, reporting that book's own name.
  const char* kNames[] = {"Tom's Accounts.xlsx", "My Bob's Bank.xlsx", "''.xlsx", "!.xlsx", "My  Accounts .xlsx"};
  for (const char* name : kNames) {
    const std::string path = std::string("/books/") + name;
    store_.AddFile(path, [](const SheetLimits& l) { return Workbook::Create("x", l, 1); });
    std::vector<std::string> opened;
    // The macro is registered from the load callback, so it exists on the book by the time its
    // open macro runs.
    app_.SetOnWorkbookLoaded([&](Workbook& book) {
      // book is captured by reference under its own name, so each registered macro reports the
      // book it was registered for.
      app_.RegisterMacro(book, "Workbook_Open", [&, &book = book](const std::vector<Variant>&) {
        opened.push_back(book.Name());
        return Variant();
      });
    });
    auto book = app_.OpenWorkbook(path);
    EXPECT_THAT(opened, ElementsAre(name)) << name;
    app_.CloseWorkbook(*book, false);
  }
}

TEST_F(SaveCloseTest, CloseAsksAboutChangesAndHonoursCancel) {
  struct Case {
    const char* label;
    int answer;
    bool closed;
    size_t saves;
  };
  const Case kCases[] = {
      {"Cancel keeps the book", kVbCancel, false, 0},
      {"No drops the changes", kVbNo, true, 0},
      {"Yes saves first", kVbYes, true, 1},
  };
  for (const Case& c : kCases) {
    auto a = Book("A.xlsx");
    Sheet(a).GetRange("A1").SetValue(Variant(1));
    store_.saves.clear();
    // The question names the book; Cancel keeps it open and unwritten, No closes it without
    // writing, and Yes writes once and then closes it.
    ui_.ExpectMsgBox("Want to save your changes to 'A.xlsx'?", c.answer);
    GestureResult result = user_.Close();
    EXPECT_EQ(result.done, c.closed) << c.label;
    EXPECT_EQ(a->IsClosed(), c.closed) << c.label;
    EXPECT_EQ(store_.saves.size(), c.saves) << c.label;
    // A book left open by Cancel is closed unsaved so the next case's Book("A.xlsx") does not meet
    // an A.xlsx still open.
    if (!a->IsClosed()) app_.CloseWorkbook(*a, false);
  }
}

// Ctrl+N, File > New, the toolbar's New and the Ribbon's FileNew each open an empty book
// named as the host names one, counted in the session; it has no file, so its Save asks
// for a name, and closing it changed asks first.
TEST_F(SaveCloseTest, ANewBookByHandIsEmptyNamedBookNAndAsksForANameToBeSaved) {
  RibbonCallbackMap callbacks;
  ASSERT_NE(app_.LoadRibbon(R"(<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui"/>)", callbacks),
            nullptr);
  // click finds the command bar control with the given id and clicks it as the user would.
  const auto click = [&](int id) {
    return user_.ClickControl(*app_.GetCommandBars().FindControl(ControlCriteria().WithId(id)));
  };
  struct Case {
    const char* label;
    std::function<GestureResult()> make;
  };
  const Case kCases[] = {
      {"Ctrl+N", [&] { return user_.PressKey("^n"); }},
      {"File > New", [&] { return click(kIdFileNew); }},
      {"the toolbar's New", [&] { return click(kIdToolbarNew); }},
      {"the Ribbon's FileNew", [&] { return user_.ExecuteRibbonCommand("FileNew"); }},
  };
  // n counts the books made, so the gestures give Book1 to Book4 in turn and the Ctrl+N after the
  // loop gives Book5.
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string name = "Book" + std::to_string(++n);
    events_.Clear();
    GestureResult made = c.make();
    EXPECT_EQ(made.error, "");
    EXPECT_THAT(made.shown, ::testing::Contains("new " + name));
    std::shared_ptr<Workbook> book = app_.ActiveWorkbook();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Name(), name);
    EXPECT_EQ(book->Path(), "");
    EXPECT_TRUE(book->Saved());
    ASSERT_EQ(book->WorksheetCount(), 1);
    EXPECT_EQ(Sheet(book).Name(), "Sheet1");
    // The used range of an empty sheet is the single cell A1.
    EXPECT_EQ(Sheet(book).UsedRange().Address(), "$A$1");
    // A new book raises NewWorkbook and then its activation, with no WorkbookOpen.
    EXPECT_THAT(events_.lines,
                ElementsAre("NewWorkbook " + name, "WorkbookActivate " + name, "WindowActivate " + name));

    // Typed into and closed, it asks; Yes goes to the Save As dialog, as it has no file.
    EXPECT_TRUE(user_.TypeInto("A1", "12").done);
    const std::string path = "/books/New" + std::to_string(n) + ".xlsx";
    // With no file, Yes at close leads straight to the Save As dialog, and the book is written to
    // the chosen path.
    ui_.ExpectMsgBox("Want to save your changes to '" + name + "'?", kVbYes).ExpectOpenFile({path});
    EXPECT_TRUE(user_.Close().done);
    EXPECT_TRUE(book->IsClosed());
    // Contains rather than ElementsAre, because store_.saves keeps the writes of the earlier
    // cases.
    EXPECT_THAT(store_.saves, ::testing::Contains(path + " <- " + name));
  }

  // A plain Save of a new book asks for its name too; cancelled, nothing is written.
  user_.PressKey("^n");
  EXPECT_EQ(app_.ActiveWorkbook()->Name(), "Book5");
  store_.saves.clear();
  ui_.ExpectOpenFileCancelled();
  EXPECT_FALSE(user_.Save().done);
  EXPECT_THAT(store_.saves, IsEmpty());
}

TEST_F(SaveCloseTest, ExitAsksAboutEachChangedBookAndCancelKeepsTheRest) {
  auto a = Book("A.xlsx");
  auto b = Book("B.xlsx");
  auto c = Book("C.xlsx");
  app_.Activate(*b);
  // Each Activate puts a book's window on top, so after B and then A the order is A, B, C, and
  // Quit asks in that order.
  app_.Activate(*a);  // the windows from the most recently active: A, B, C
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  Sheet(c).GetRange("A1").SetValue(Variant(1));
  // A is saved, B closes without a question, C's question is cancelled: C stays.
  ui_.ExpectMsgBox("Want to save your changes to 'A.xlsx'?", kVbYes)
      .ExpectMsgBox("Want to save your changes to 'C.xlsx'?", kVbCancel);
  // Quit saves A, closes the unchanged B without asking, and stops at C's Cancel; done is false,
  // and the books already closed stay closed.
  GestureResult result = user_.Quit();
  EXPECT_FALSE(result.done);
  EXPECT_TRUE(a->IsClosed());
  EXPECT_TRUE(b->IsClosed());
  EXPECT_FALSE(c->IsClosed());
  EXPECT_FALSE(c->Saved());
  EXPECT_THAT(store_.saves, ElementsAre("/books/A.xlsx <- A.xlsx"));

  // No drops the changes and the exit goes on.
  ui_.ExpectMsgBox("Want to save your changes to 'C.xlsx'?", kVbNo);
  // The second Quit meets only C; No drops its change, so the one earlier save remains the only
  // write.
  EXPECT_TRUE(user_.Quit().done);
  EXPECT_EQ(app_.WorkbookCount(), 0);
  EXPECT_EQ(store_.saves.size(), 1u);
}

// A book may write into another as it closes (a Breakdown saved back into its Accounts
// Book); the host's order lets the book the user worked in last go first.
TEST_F(SaveCloseTest, ExitClosesTheBooksFromTheMostRecentlyActiveWindowDown) {
  auto a = Book("A.xlsx");
  auto b = Book("B.xlsx");
  auto c = Book("C.xlsx");
  app_.Activate(*b);
  // Activating B puts it on top; C was opened after A and so comes next, giving B, C, A.
  EXPECT_THAT(user_.Quit().shown, ElementsAre("closed B.xlsx", "closed C.xlsx", "closed A.xlsx"));
}

TEST_F(SaveCloseTest, ExitWithoutQuestionsDropsTheChanges) {
  auto addin = Addin();
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  // Quit(false) asks nothing: the changed book closes unwritten, while the add-in stays open.
  GestureResult result = user_.Quit(false);
  EXPECT_TRUE(result.done);
  EXPECT_THAT(result.shown, ElementsAre("closed A.xlsx without saving its changes"));
  EXPECT_TRUE(a->IsClosed());
  EXPECT_FALSE(addin->IsClosed());
  EXPECT_THAT(store_.saves, IsEmpty());
}

TEST_F(SaveCloseTest, BeforeCloseCancelAndTheNextWindowsActivation) {
  auto a = Book("A.xlsx");
  auto b = Book("B.xlsx");
  events_.cancel_close = true;
  // A cancel from WorkbookBeforeClose makes CloseWorkbook return false and leaves the book open.
  EXPECT_FALSE(app_.CloseWorkbook(*b));
  EXPECT_FALSE(b->IsClosed());
  events_.cancel_close = false;
  events_.Clear();
  EXPECT_TRUE(app_.CloseWorkbook(*b));
  // Closing the active book raises its window's and book's deactivation, then the activation of
  // the next book and its window.
  EXPECT_THAT(events_.lines,
              ElementsAre("WorkbookBeforeClose B.xlsx", "WindowDeactivate B.xlsx", "WorkbookDeactivate B.xlsx",
                          "WorkbookActivate A.xlsx", "WindowActivate A.xlsx"));
  EXPECT_EQ(app_.ActiveWorkbook(), a);
  // Reading a cell of a closed book's sheet throws HostError.
  EXPECT_THROW(Sheet(b).GetRange("A1").Value(), HostError);
}

TEST_F(SaveCloseTest, WithoutAlertsAChangedBookClosesUnsaved) {
  auto a = Book("A.xlsx");
  Sheet(a).GetRange("A1").SetValue(Variant(1));
  // With alerts off, the changed book closes without a question and without being written.
  app_.SetDisplayAlerts(false);
  EXPECT_TRUE(app_.CloseWorkbook(*a));
  EXPECT_THAT(store_.saves, IsEmpty());
  EXPECT_EQ(app_.WorkbookCount(), 0);
}

TEST_F(SaveCloseTest, OlderHostsAskInTheirOwnWords) {
  ApplicationOptions options = MakeOptions("11.0");
  // An Application built for version 11.0 asks in its own words, with Yes, No and Cancel, the
  // exclamation icon and its own title.
  Application old(options);
  auto a = old.AddWorkbook();
  a->GetWorksheet(1)->GetRange("A1").SetValue(Variant(1));
  ui_.ExpectMsgBox(MsgBoxExpectation{"Do you want to save the changes you made to 'Book1'?", false, kVbNo,
                                     kVbYesNoCancel + kVbExclamation, "Microsoft Excel"});
  EXPECT_TRUE(old.CloseWorkbook(*a));
}

TEST_F(SaveCloseTest, PrintingCanBeCancelled) {
  Book("A.xlsx");
  // Each print raises WorkbookBeforePrint; once a sink cancels, nothing is printed, yet the event
  // is still recorded both times.
  EXPECT_THAT(user_.Print().shown, ElementsAre("printed A.xlsx!Sheet1"));
  events_.cancel_print = true;
  EXPECT_FALSE(user_.Print().done);
  EXPECT_THAT(events_.lines, ElementsAre("WorkbookBeforePrint A.xlsx", "WorkbookBeforePrint A.xlsx"));
}

class TypingTest : public AppTest {
 protected:
  void SetUp() override {
    book_ = Book("A.xlsx");
    sheet_ = &Sheet(book_);
    ValidationRule rule;
    rule.type = ValidationType::List;
    rule.formula1 = "Bank statement,Uncleared,Accrual";
    rule.error_title = "Velmora Accounts";
    rule.error_message = "Choose a type from the list.";
    sheet_->GetRange("B2:B9").SetValidation(rule);
    // B2:B9 is unlocked before Protect, so typing is allowed there and refused in every locked
    // cell of the sheet.
    sheet_->GetRange("B2:B9").SetLocked(false);
    sheet_->Protect();
    events_.Clear();
  }
  std::shared_ptr<Workbook> book_;
  Worksheet* sheet_ = nullptr;
};

TEST_F(TypingTest, AnEntryInTheListIsMadeAndReported) {
  app_.Select(sheet_->GetRange("B2"));
  events_.Clear();
  // The list match ignores case, "uncleared" for "Uncleared", and the text is stored as typed; the
  // entry raises SheetChange and moves the selection down to B3.
  GestureResult result = user_.Type("uncleared");
  EXPECT_TRUE(result.done);
  EXPECT_EQ(sheet_->GetRange("B2").Value(), Variant("uncleared"));
  EXPECT_THAT(events_.lines, ElementsAre("SheetChange Sheet1!$B$2", "SheetSelectionChange Sheet1!$B$3"));
}

TEST_F(TypingTest, AnEntryOutsideTheListIsRefusedWithTheRulesMessage) {
  app_.Select(sheet_->GetRange("B2"));
  events_.Clear();
  // A refused entry shows the rule's own message and title with Retry and Cancel; Cancel leaves B2
  // empty and raises no event.
  ui_.ExpectMsgBox(MsgBoxExpectation{"Choose a type from the list.", false, kVbCancel, kVbRetryCancel + kVbCritical,
                                     "Velmora Accounts"});
  GestureResult result = user_.Type("Cash");
  EXPECT_FALSE(result.done);
  EXPECT_TRUE(sheet_->GetRange("B2").Value().IsEmpty());
  EXPECT_THAT(events_.lines, IsEmpty());
}

TEST_F(TypingTest, ALockedCellRefusesTypingBeforeAnythingElse) {
  sheet_->GetRange("B5").SetValue(Variant("x"));
  app_.Copy(sheet_->GetRange("B5"));
  app_.Select(sheet_->GetRange("C2"));
  events_.Clear();
  // C2 is locked, so the protection message comes first, and the copy mode set from B5 survives
  // because the entry never started.
  ui_.ExpectMsgBox(kProtectedCellMessage, kVbOK);
  EXPECT_FALSE(user_.Type("1").done);
  EXPECT_EQ(app_.CutCopyMode(), kXlCopyMode);
  EXPECT_THAT(events_.lines, IsEmpty());
}

TEST_F(TypingTest, DoubleClickEditsUnlessCancelledOrLocked) {
  events_.cancel_double_click = true;
  // The double-click selects B3 first and then raises its event; cancelled there, no edit mode
  // starts and cancelled_by_event says a handler stopped it.
  GestureResult cancelled = user_.DoubleClick("B3");
  EXPECT_FALSE(cancelled.done);
  EXPECT_TRUE(cancelled.cancelled_by_event);
  EXPECT_THAT(events_.lines, ElementsAre("SheetSelectionChange Sheet1!$B$3", "SheetBeforeDoubleClick Sheet1!$B$3"));

  events_.cancel_double_click = false;
  EXPECT_THAT(user_.DoubleClick("B3").shown, ElementsAre("edit mode Sheet1!$B$3"));

  ui_.ExpectMsgBox(kProtectedCellMessage, kVbOK);
  // On a locked cell the host itself refuses: done is false and cancelled_by_event is false too.
  GestureResult refused = user_.DoubleClick("C3");
  EXPECT_FALSE(refused.done);
  EXPECT_FALSE(refused.cancelled_by_event) << "the host refused it, no event handler";
}

TEST_F(TypingTest, RightClickShowsTheCellPopupUnlessCancelled) {
  app_.Select(sheet_->GetRange("B2:B4"));
  events_.Clear();
  ui_.ExpectPopup("Copy");
  // A right-click inside the selection keeps it, so the event names all of B2:B4, and choosing
  // Copy from the popup copies that range.
  GestureResult result = user_.RightClick("B3");
  EXPECT_THAT(events_.lines, ElementsAre("SheetBeforeRightClick Sheet1!$B$2:$B$4"));
  EXPECT_EQ(app_.CutCopyMode(), kXlCopyMode);
  EXPECT_EQ(app_.CopySource()->Address(), "$B$2:$B$4");

  events_.cancel_right_click = true;
  events_.Clear();
  EXPECT_FALSE(user_.RightClick("D9").done);  // outside the selection: selects the cell first
  EXPECT_THAT(events_.lines, ElementsAre("SheetSelectionChange Sheet1!$D$9", "SheetBeforeRightClick Sheet1!$D$9"));
}

TEST_F(TypingTest, ControlClicksRunTheirMacroAndThenTheSentKeys) {
  auto addin = Addin();
  std::vector<std::string> log;
  // The macro sends {ESC} while it runs, but the key is handled only after the macro returns, as
  // the shown order confirms; it ends the copy mode set by the Copy below.
  app_.RegisterMacro(*addin, "Tool", [&](const std::vector<Variant>&) {
    app_.SendKeys("{ESC}");
    log.push_back("Tool ran");
    return Variant();
  });
  auto bar = app_.GetCommandBars().Add("Velmora Accounts");
  auto button = bar->Controls().Add();
  button->SetCaption("&Tool");
  button->SetOnAction("'Addin.xlam'!Tool");
  app_.Copy(sheet_->GetRange("A1"));
  GestureResult result = user_.ClickControl("Velmora Accounts", "Tool");
  EXPECT_THAT(log, ElementsAre("Tool ran"));
  EXPECT_THAT(result.shown, ElementsAre("click &Tool", "macro 'Addin.xlam'!Tool", "key {ESC}: copy mode ends"));
  EXPECT_EQ(app_.CutCopyMode(), 0);
}

// A typed formula the host cannot read is told in the host's words and enters nothing:
// the cell keeps its value, formula and format, the Undo entry before it stays and still
// undoes, and the selection does not move. In a text-formatted cell the same text is
// text, and a valid formula is entered anywhere. Code writing such text gets 1004.
class FormulaTypingTest : public AppTest {};

TEST_F(FormulaTypingTest, AFormulaTheHostCannotReadIsToldAndEntersNothing) {
  enum class Holds { kNothing, kValue, kFormula, kTextFormat };
  struct Kind {
    const char* label;
    Holds holds;
  };
  const Kind kKinds[] = {{"an empty cell", Holds::kNothing},
                         {"a cell with a value", Holds::kValue},
                         {"a cell with a formula", Holds::kFormula},
                         {"a text-formatted cell", Holds::kTextFormat}};
  struct Text {
    const char* text;
    bool reads;
  };
  // Each text but the last is an incomplete formula; =1+2 reads and gives 3.
  const Text kTexts[] = {{"=", false},  {"=1+", false},  {"=SUM(", false},
                         {"=)", false}, {"=A1+", false}, {"=1+2", true}};
  int made = 0;
  for (const Kind& kind : kKinds) {
    for (const Text& typed : kTexts) {
      SCOPED_TRACE(std::string(kind.label) + ", typed " + typed.text);
      // A new book for each pair keeps every combination apart from the changes of the others.
      std::shared_ptr<Workbook> book = Book("F" + std::to_string(++made) + ".xlsx");
      Worksheet& sheet = Sheet(book);
      Range cell = sheet.GetRange("C3");
      sheet.GetRange("A1").SetValue(Variant(4.0));
      switch (kind.holds) {
        case Holds::kNothing: break;
        case Holds::kValue:
          cell.SetNumberFormat("0.00");
          cell.SetValue(Variant(5.0));
          break;
        case Holds::kFormula: cell.SetFormula(Variant("=A1*2")); break;
        case Holds::kTextFormat:
          cell.SetNumberFormat("@");
          cell.SetValue(Variant("x"));
          break;
      }
      // The earlier entry in E5 gives Undo something to undo, and SetSaved(true) lets the test see
      // whether the refused entry marks the book changed.
      ASSERT_TRUE(user_.TypeInto("E5", "7").done);
      book->SetSaved(true);
      const std::string earlier = app_.UndoCaption();
      const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
      // The message is expected only for an unreadable formula in a cell not formatted as text,
      // where any typed text becomes plain text.
      const bool told = !typed.reads && kind.holds != Holds::kTextFormat;
      if (told) ui_.ExpectMsgBox(MsgBoxExpectation{kFormulaProblemMessage, false, kVbOK, kVbOKOnly + kVbExclamation});

      GestureResult result = user_.TypeInto("C3", typed.text);
      EXPECT_EQ(result.done, !told);
      EXPECT_TRUE(result.error.empty()) << result.error;
      if (told) {
        // The snapshot taken before the entry shows no difference from the book afterwards.
        EXPECT_THAT(Differences(before, WorkbookSnapshot::Take(*book)), IsEmpty());
        EXPECT_TRUE(book->Saved());
        EXPECT_EQ(app_.UndoCaption(), earlier);
        EXPECT_EQ(sheet.ActiveCell().Address(false, false), "C3");
        // Code writing the same text through SetValue or SetFormula throws HostError with
        // kErrObjectModel and changes nothing.
        for (const auto& write : {&Range::SetValue, &Range::SetFormula}) {
          try {
            (cell.*write)(Variant(typed.text));
            ADD_FAILURE() << "code wrote formula text the host cannot read";
          } catch (const HostError& e) {
            EXPECT_EQ(e.Number(), kErrObjectModel);
          }
        }
        EXPECT_THAT(Differences(before, WorkbookSnapshot::Take(*book)), IsEmpty());
        // Undo still reaches the E5 entry made before the refused one.
        user_.Undo();
        EXPECT_TRUE(sheet.GetRange("E5").Value().IsEmpty());
      } else if (kind.holds == Holds::kTextFormat) {
        // In a text-formatted cell every typed text, even =1+2, is kept as text and no formula is
        // made.
        EXPECT_EQ(cell.Value(), Variant(typed.text));
        EXPECT_FALSE(cell.HasFormula());
      } else {
        EXPECT_EQ(cell.Value(), Variant(3.0));
        EXPECT_EQ(cell.Formula(), Variant("=1+2"));
      }
    }
  }
}

// ---------------------------------------------------------------- sheet tabs, filters, hyperlinks

class SheetGesturesTest : public AppTest {
 protected:
  std::shared_ptr<Workbook> book = Book("A.xlsx", 3);
};

TEST_F(SheetGesturesTest, DeletingASheetByHandAsksWhenItHoldsAnything) {
  struct Case {
    const char* label;
    bool filled;
    int answer;  // 0: no question expected
    bool deleted;
  };
  const Case kCases[] = {
      {"an empty sheet goes at once", false, 0, true},
      {"a filled sheet, confirmed", true, kVbOK, true},
      {"a filled sheet, cancelled", true, kVbCancel, false},
  };
  for (const Case& c : kCases) {
    // Each case adds its own sheet, so no case deletes a sheet another case needs.
    auto sheet = book->AddWorksheet();
    std::string name = sheet->Name();
    if (c.filled) sheet->GetRange("A1").SetValue(Variant(1));
    // An answer of 0 marks an empty sheet, which is deleted without a question.
    if (c.answer != 0)
      ui_.ExpectMsgBox("The host will permanently delete this sheet. Do you want to continue?", c.answer);
    GestureResult result = user_.DeleteSheet(name);
    EXPECT_EQ(result.done, c.deleted) << c.label;
    EXPECT_EQ(book->FindWorksheet(name) == nullptr, c.deleted) << c.label;
  }
}

// Shift+F11, Insert > Worksheet and the Ribbon's Insert Sheet put an empty sheet before the
// active one, named as Worksheets.Add names it, and make it active; one Undo takes it away
// and gives the sheet the user was on back.
TEST_F(SheetGesturesTest, InsertingASheetByHandPutsItBeforeTheActiveOneForOneUndo) {
  RibbonCallbackMap callbacks;
  ASSERT_NE(app_.LoadRibbon(R"(<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui"/>)", callbacks),
            nullptr);
  struct Case {
    const char* label;
    std::function<GestureResult()> insert;
  };
  const Case kCases[] = {
      {"Shift+F11", [&] { return user_.PressKey("+{F11}"); }},
      {"Insert > Worksheet",
       [&] { return user_.ClickControl(*app_.GetCommandBars().FindControl(ControlCriteria().WithId(945))); }},
      {"the Ribbon's Insert Sheet", [&] { return user_.ExecuteRibbonCommand("SheetInsert"); }},
  };
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& sheet : book->Worksheets()) out.push_back(sheet->Name());
    return out;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Sheet2 is made active for each case, so the new sheet goes between Sheet1 and Sheet2.
    app_.Activate(Sheet(book, 2));
    events_.Clear();
    GestureResult result = c.insert();
    EXPECT_EQ(result.error, "");
    EXPECT_THAT(result.shown, ::testing::Contains("inserted sheet Sheet4"));
    // The new sheet is named Sheet4, the next number after Sheet3, whatever position it takes.
    EXPECT_THAT(names(), ElementsAre("Sheet1", "Sheet4", "Sheet2", "Sheet3"));
    EXPECT_EQ(app_.ActiveSheet()->Name(), "Sheet4");
    EXPECT_THAT(events_.lines, ElementsAre("SheetDeactivate A.xlsx!Sheet2", "SheetActivate A.xlsx!Sheet4"));
    EXPECT_EQ(app_.UndoCaption(), "&Undo Insert Sheet");

    events_.Clear();
    // One Undo removes the sheet and reactivates Sheet2, after which nothing is left to undo.
    EXPECT_EQ(user_.Undo().error, "");
    EXPECT_THAT(names(), ElementsAre("Sheet1", "Sheet2", "Sheet3"));
    EXPECT_EQ(app_.ActiveSheet()->Name(), "Sheet2");
    EXPECT_THAT(events_.lines, ElementsAre("SheetDeactivate A.xlsx!Sheet4", "SheetActivate A.xlsx!Sheet2"));
    EXPECT_EQ(app_.UndoCaption(), "Can't Undo");
  }

  // An inserted sheet the user deleted since leaves Undo nothing to take away.
  user_.PressKey("+{F11}");
  // After the user deleted the inserted sheet, Undo leaves the three sheets as they are.
  EXPECT_EQ(user_.DeleteSheet("Sheet4").error, "");
  EXPECT_EQ(user_.Undo().error, "");
  EXPECT_THAT(names(), ElementsAre("Sheet1", "Sheet2", "Sheet3"));

  // A book whose structure is protected takes no sheet: the host says why.
  book->Protect("", true, false);
  ui_.ExpectMsgBox("Workbook is protected and cannot be changed.", kVbOK);
  user_.PressKey("+{F11}");
  EXPECT_THAT(names(), ElementsAre("Sheet1", "Sheet2", "Sheet3"));
}

TEST_F(SheetGesturesTest, RenamingASheetByHandShowsTheHostsRefusal) {
  struct Case {
    const char* name;
    const char* message;  // null: accepted
  };
  // The first rename gives Budget; "history" is refused as reserved and SHEET2 as taken, since
  // sheet names are compared without regard to case, so the sheet stays Budget.
  const Case kCases[] = {
      {"Budget", nullptr},
      {"history", "This name is reserved by the host. Enter a different name."},
      {"SHEET2", "That name is already taken. Try a different one."},
  };
  for (const Case& c : kCases) {
    if (c.message != nullptr) ui_.ExpectMsgBox(c.message, kVbOK);
    GestureResult result = user_.RenameSheet(Sheet(book).Name(), c.name);
    EXPECT_EQ(result.done, c.message == nullptr) << c.name;
  }
  EXPECT_EQ(Sheet(book).Name(), "Budget");
}

TEST_F(SheetGesturesTest, AnAutoFilterChoiceHidesWhatDoesNotMatch) {
  Worksheet& sheet = Sheet(book);
  sheet.GetRange("A1").SetValue(Variant("Category"));
  const char* categories[] = {"Food", "Rent", "Food"};
  // Rows 2 to 4 hold Food, Rent, Food under the header in row 1.
  for (int i = 0; i < 3; ++i) sheet.Cells(i + 2, 1).SetValue(Variant(categories[i]));
  sheet.GetRange("A1:A4").AutoFilter();
  // Choosing Food hides row 3, the Rent row; an empty criterion shows every row again.
  EXPECT_TRUE(user_.SetAutoFilterCriterion(1, "Food").done);
  EXPECT_FALSE(sheet.RowHidden(2));
  EXPECT_TRUE(sheet.RowHidden(3));
  EXPECT_TRUE(user_.SetAutoFilterCriterion(1, "").done);
  EXPECT_FALSE(sheet.RowHidden(3));
  // A column beyond the filter has no drop-down.
  EXPECT_FALSE(user_.SetAutoFilterCriterion(2, "x").done);
}

TEST_F(SheetGesturesTest, FollowingAHyperlinkGoesToItsPlace) {
  Worksheet& sheet = Sheet(book);
  book->GetWorksheet(2)->SetName("My Bank");
  // An empty address with a sub-address links to a place in the book; the quotes are needed for
  // the blank in My Bank.
  sheet.GetRange("A1").AddHyperlink("", "'My Bank'!B2");
  sheet.GetRange("A2").AddHyperlink("https://example.org/help");
  events_.Clear();

  EXPECT_TRUE(user_.FollowHyperlink("A1").done);
  EXPECT_EQ(app_.ActiveSheet()->Name(), "My Bank");
  EXPECT_EQ(app_.ActiveSheet()->Selection().Address(), "$B$2");
  EXPECT_THAT(events_.lines, ::testing::Contains("SheetFollowHyperlink Sheet1 'My Bank'!B2"));

  app_.Activate(sheet);
  // A web link reports the address opened; C3 has no link, so following it does nothing.
  GestureResult web = user_.FollowHyperlink("A2");
  EXPECT_TRUE(web.done);
  EXPECT_THAT(web.shown, ::testing::Contains("opened https://example.org/help"));
  EXPECT_FALSE(user_.FollowHyperlink("C3").done);
}

}  // namespace
}  // namespace platform
