#include "platform/app/application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/forms/ui_driver.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/case_fold.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

constexpr long kMainWindowHandle = 0x000A0B2C;

[[noreturn]] void Fail(int number, const std::string& text) { throw HostError(number, text); }

// "/a/b/Book.xlsx" -> "/a/b" and "Book.xlsx".
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  size_t slash = path.find_last_of("/\\");
  *folder = slash == std::string::npos ? "" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file's path as the host's file dialogs give it: a relative path is taken in the current
// folder. A book with no folder counts as never saved.
std::string FullPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

// The file type of a book made from the template `name`: a template's book is the
// workbook of its kind (.xltm gives .xlsm, .xlt .xls); a book used as a template, its own.
std::string BookTypeOfTemplate(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : FoldCase(name.substr(dot));
  if (extension.rfind(".xlt", 0) == 0) extension.replace(0, 4, ".xls");
  return extension;
}

}  // namespace

// ---------------------------------------------------------------- adapters

// Follows every open book: writes by code become SheetChange; the marked copy follows its
// cells; a book closed behind the application's back leaves its lists.
class Application::BookObserver : public WorkbookObserver {
 public:
  explicit BookObserver(Application& app) : app_(app) {}
  void OnCellsChanged(Worksheet& sheet, const std::vector<Area>& areas) override {
    if (app_.batch_depth_ > 0 || areas.empty()) return;
    app_.RaiseSheetChange(sheet, sheet.RangeOf(areas));
  }
  void OnStructureChanged(Workbook& book, const ReferenceAdjustment& change) override {
    app_.FollowCopyMark(book, change);
  }
  void OnWorkbookClosed(Workbook& book) override { app_.Forget(book); }

 private:
  Application& app_;
};

// What the command bars and the Ribbon need from the host: macros, native actions, the
// active sheet's protection, and popups through the UI driver.
class Application::OfficeAdapter : public OfficeHost, public PopupChooser {
 public:
  explicit OfficeAdapter(Application& app) : app_(app) {}

  void RunMacro(const std::string& name) override { app_.RunFromUser(name); }
  void UserMacroStarting() override { app_.undo_ = UndoState(); }

  void RunBuiltIn(int id) override {
    switch (id) {
      case kIdFileNew:
      case kIdToolbarNew: app_.UserNewWorkbook(); return;
      case kIdCopy: app_.UserCopy(false); return;
      case kIdCut: app_.UserCopy(true); return;
      case kIdPaste:
      case kIdToolbarPaste: app_.UserPaste(); return;
      case kIdInsertWorksheet: app_.UserInsertSheet(); return;
      case kIdSortAscending: app_.UserSort(false); return;
      case kIdSortDescending: app_.UserSort(true); return;
      case kIdSort: app_.UserSortDialog(); return;
      default: app_.Show("built-in control " + std::to_string(id) + ": no action in the host model");
    }
  }

  void RunBuiltInCommand(const std::string& id_mso) override {
    if (id_mso == "FileNew") return RunBuiltIn(kIdFileNew);
    if (id_mso == "Copy") return RunBuiltIn(kIdCopy);
    if (id_mso == "Cut") return RunBuiltIn(kIdCut);
    if (id_mso == "Paste" || id_mso == "PasteNoBorders") return RunBuiltIn(kIdPaste);
    if (id_mso == "SheetInsert") return RunBuiltIn(kIdInsertWorksheet);
    if (id_mso == "SortAscendingExcel") return RunBuiltIn(kIdSortAscending);
    if (id_mso == "SortDescendingExcel") return RunBuiltIn(kIdSortDescending);
    if (id_mso == "SortDialog") return RunBuiltIn(kIdSort);
    app_.Show("built-in command " + id_mso + ": no action in the host model");
  }

  bool ActiveSheetProtected() override {
    std::shared_ptr<Worksheet> sheet = app_.ActiveSheet();
    return sheet && sheet->ProtectContents();
  }

  int Choose(const std::string& bar_name, const std::vector<std::string>& captions,
             const std::vector<std::string>& disabled) override {
    // The host's own right-click menu goes by the name the gesture gave it.
    std::string bar = app_.popup_name_.empty() ? bar_name : app_.popup_name_;
    app_.popup_name_.clear();
    std::optional<int> chosen = ChoosePopupItem(bar, captions, disabled);
    if (chosen && *chosen >= 0 && *chosen < static_cast<int>(captions.size())) {
      app_.Show("popup " + bar + ": " + captions[*chosen]);
      return *chosen;
    }
    app_.Show("popup " + bar + " dismissed");
    return -1;
  }

 private:
  Application& app_;
};

// ---------------------------------------------------------------- Selection and Window

Selection Selection::OfRange(Range range) {
  Selection s;
  s.kind_ = Kind::kRange;
  s.sheet_ = range.Parent();
  s.range_ = std::move(range);
  return s;
}

Selection Selection::OfObject(std::shared_ptr<Worksheet> sheet, std::string name) {
  Selection s;
  s.kind_ = Kind::kObject;
  s.sheet_ = std::move(sheet);
  s.object_name_ = std::move(name);
  return s;
}

const Range& Selection::AsRange() const {
  if (!range_) Fail(kErrTypeMismatch, "Type mismatch");
  return *range_;
}

std::shared_ptr<Workbook> Window::CheckedBook() const {
  if (!book_ || book_->IsClosed()) Fail(kErrObjectRequired, "Object required");
  return book_;
}

std::shared_ptr<Workbook> Window::Parent() const { return CheckedBook(); }
std::string Window::Caption() const { return CheckedBook()->Name(); }

int Window::Index() const {
  CheckedBook();
  const auto& order = app_->window_order_;
  auto it = std::find(order.begin(), order.end(), book_);
  return it == order.end() ? 0 : static_cast<int>(it - order.begin()) + 1;
}

std::shared_ptr<Worksheet> Window::ActiveSheet() const { return CheckedBook()->ActiveSheet(); }
int Window::ScrollRow() const { return app_->ViewOf(*ActiveSheet()).scroll_row; }
int Window::ScrollColumn() const { return app_->ViewOf(*ActiveSheet()).scroll_column; }

void Window::SetScrollRow(int row) {
  std::shared_ptr<Worksheet> sheet = ActiveSheet();
  if (row < 1 || row > sheet->Limits().max_rows)
    Fail(kErrObjectModel, "Unable to set the ScrollRow property of the Window class");
  app_->ViewOf(*sheet).scroll_row = row;
}

void Window::SetScrollColumn(int column) {
  std::shared_ptr<Worksheet> sheet = ActiveSheet();
  if (column < 1 || column > sheet->Limits().max_columns) {
    Fail(kErrObjectModel, "Unable to set the ScrollColumn property of the Window class");
  }
  app_->ViewOf(*sheet).scroll_column = column;
}

int Window::Zoom() const { return ActiveSheet()->Zoom(); }
void Window::SetZoom(int percent) { ActiveSheet()->SetZoom(percent); }

int Window::VisibleRowCount() const { return app_->options_.window_rows; }
int Window::VisibleColumnCount() const { return app_->options_.window_columns; }

Range Window::VisibleRange() const {
  std::shared_ptr<Worksheet> sheet = ActiveSheet();
  const SheetLimits& limits = sheet->Limits();
  int top = ScrollRow(), left = ScrollColumn();
  Area area{top, left, std::min(limits.max_rows, top + VisibleRowCount() - 1),
            std::min(limits.max_columns, left + VisibleColumnCount() - 1)};
  return sheet->RangeOf(area);
}

Range Window::ActiveCell() const { return ActiveSheet()->ActiveCell(); }

Selection Window::GetSelection() const {
  std::shared_ptr<Worksheet> sheet = ActiveSheet();
  const auto& view = app_->ViewOf(*sheet);
  if (view.object) return Selection::OfObject(sheet, *view.object);
  return Selection::OfRange(sheet->Selection());
}

void Window::Activate() { app_->Activate(*CheckedBook()); }

std::string GestureResult::Text() const {
  std::string out;
  for (const std::string& line : shown) out += line + "\n";
  return out;
}

// ---------------------------------------------------------------- construction

Application::Application(ApplicationOptions options)
    : options_(std::move(options)),
      major_version_(std::atoi(options_.version.c_str())),
      caption_(options_.caption),
      engine_(std::make_unique<CalculationEngine>(registry_)),
      office_(std::make_unique<OfficeAdapter>(*this)),
      observer_(std::make_unique<BookObserver>(*this)) {
  if (major_version_ <= 0) Fail(kErrObjectModel, "Invalid host version '" + options_.version + "'");
  command_bars_ = CommandBars::Create(*office_);
  command_bars_->SetPopupChooser(office_.get());
  clipboard_.SetOnLostByHost([this] { EndCopyMode(); });
  engine_->SetSheetCalculatedHandler([this](Worksheet& sheet) { NotifySheetCalculated(sheet); });
}

Application::~Application() {
  for (const auto& list : {&books_, &addins_}) {
    for (const auto& book : *list) {
      book->RemoveObserver(observer_.get());
      if (engine_->IsAttached(*book)) engine_->Detach(*book);
    }
  }
}

long Application::Hwnd() const { return kMainWindowHandle; }
long Application::FindWindow(std::string_view title) const { return title == caption_ ? Hwnd() : 0; }
SheetLimits Application::Limits() const {
  return major_version_ >= 12 ? SheetLimits::Modern() : SheetLimits::Classic();
}
int Application::SheetsInNewWorkbook() const { return major_version_ >= 15 ? 1 : 3; }

// ---------------------------------------------------------------- settings

Variant Application::StatusBar() const {
  if (status_bar_) return Variant(*status_bar_);
  return Variant(false);
}

void Application::SetStatusBar(const Variant& value) {
  if (value.IsBoolean() && !value.Boolean()) {
    status_bar_.reset();
    return;
  }
  status_bar_ = CStr(value);
}

void Application::SetCursor(int cursor) {
  if (cursor != kXlCursorDefault && cursor != kXlCursorNorthwestArrow && cursor != kXlCursorWait &&
      cursor != kXlCursorIBeam) {
    Fail(kErrObjectModel, "Unable to set the Cursor property of the Application class");
  }
  cursor_ = cursor;
}

void Application::SetReferenceStyle(int style) {
  if (style != static_cast<int>(ReferenceStyle::A1) && style != static_cast<int>(ReferenceStyle::R1C1)) {
    Fail(kErrObjectModel, "Unable to set the ReferenceStyle property of the Application class");
  }
  reference_style_ = static_cast<ReferenceStyle>(style);
}

void Application::SetEnableCancelKey(int mode) {
  if (mode < kXlCancelDisabled || mode > kXlCancelErrorHandler) Fail(5, "Invalid procedure call or argument");
  enable_cancel_key_ = mode;
}

void Application::SetCalculation(int mode) {
  if (mode != kXlCalculationAutomatic && mode != kXlCalculationManual && mode != kXlCalculationSemiautomatic) {
    Fail(kErrObjectModel, "Unable to set the Calculation property of the Application class");
  }
  // The host keeps the calculation mode with the open books: without one it refuses.
  if (books_.empty()) Fail(kErrObjectModel, "Method 'Calculation' of object '_Application' failed");
  engine_->SetMode(mode);
  calculation_ = mode;
}

void Application::Calculate() { engine_->CalculateAll(); }

Application::ChangeBatch::ChangeBatch(Application& app) : app_(app) {
  if (app_.batch_depth_++ == 0 && app_.calculation_ != kXlCalculationManual) {
    app_.engine_->SetMode(CalculationMode::Manual);
    held_calculation_ = true;
  }
}

Application::ChangeBatch::~ChangeBatch() {
  // Back to automatic: the engine calculates what the batch changed, once.
  if (held_calculation_) app_.engine_->SetMode(app_.calculation_);
  if (--app_.batch_depth_ > 0) return;
  std::vector<std::weak_ptr<Worksheet>> calculated = std::move(app_.batch_calculated_);
  app_.batch_calculated_.clear();
  for (const auto& weak : calculated) {
    if (std::shared_ptr<Worksheet> sheet = weak.lock(); sheet && !sheet->IsDeleted()) {
      app_.Raise([&](ApplicationEvents& s) { s.SheetCalculate(*sheet); });
    }
  }
}

void Application::NotifySheetCalculated(Worksheet& sheet) {
  if (batch_depth_ > 0) {
    // One operation calculates a sheet once, however many writes it made.
    for (const auto& known : batch_calculated_) {
      if (known.lock().get() == &sheet) return;
    }
    batch_calculated_.push_back(sheet.weak_from_this());
    return;
  }
  Raise([&](ApplicationEvents& s) { s.SheetCalculate(sheet); });
}

void Application::SetCutCopyMode(bool mode) {
  if (!mode) EndCopyMode();
}

Variant Application::International(int index) const {
  const RegionalSettings& r = CurrentRegionalSettings();
  switch (index) {
    case kXlCountryCode: return Variant(1);
    case kXlDecimalSeparator: return Variant(std::string(1, r.decimal_separator));
    case kXlThousandsSeparator: return Variant(std::string(1, r.thousands_separator));
    case kXlListSeparator: return Variant(std::string(r.decimal_separator == ',' ? ";" : ","));
    case kXlDateSeparator: return Variant(std::string(1, r.date_separator));
    case kXlDateOrder: return Variant(static_cast<int>(r.date_order));
    default: Fail(kErrObjectModel, "Unable to get the International property of the Application class");
  }
}

Ribbon* Application::LoadRibbon(std::string_view customui_xml, RibbonCallbacks& callbacks) {
  if (major_version_ < 12) return nullptr;
  ribbon_ = Ribbon::Load(customui_xml, callbacks, *office_);
  return ribbon_.get();
}

// ---------------------------------------------------------------- events

void Application::AddEventSink(ApplicationEvents* sink) {
  if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void Application::RemoveEventSink(ApplicationEvents* sink) { std::erase(sinks_, sink); }

void Application::RaiseSheetChange(Worksheet& sheet, const Range& target) {
  Raise([&](ApplicationEvents& s) { s.SheetChange(sheet, target); });
}

void Application::Show(std::string line) {
  if (gesture_) gesture_->shown.push_back(std::move(line));
}

int Application::UserMessage(const std::string& prompt, int style, const std::string& title) {
  int answer = MsgBox(prompt, style, title);
  Show("MsgBox \"" + prompt + "\" -> " + AnswerName(answer));
  return answer;
}

// ---------------------------------------------------------------- workbooks

std::shared_ptr<Workbook> Application::GetWorkbook(int index) const {
  if (index < 1 || index > WorkbookCount()) Fail(kErrSubscriptOutOfRange, "Subscript out of range");
  return books_[index - 1];
}

// The host tells books apart by name, with its one case folding: names that differ only
// in the case of any letter ("Ärger.xlsx", "ärger.xlsx") are one book's.
std::shared_ptr<Workbook> Application::GetWorkbook(const std::string& name) const {
  for (const auto& book : books_) {
    if (EqualsFoldingCase(book->Name(), name)) return book;
  }
  Fail(kErrSubscriptOutOfRange, "Subscript out of range");
}

std::shared_ptr<Workbook> Application::FindWorkbook(const std::string& name) const {
  for (const auto& list : {&books_, &addins_}) {
    for (const auto& book : *list) {
      if (EqualsFoldingCase(book->Name(), name)) return book;
    }
  }
  return nullptr;
}

std::shared_ptr<Workbook> Application::SharedBook(Workbook& book) const {
  for (const auto& list : {&books_, &addins_}) {
    for (const auto& b : *list) {
      if (b.get() == &book) return b;
    }
  }
  Fail(kErrObjectRequired, "Object required");
}

void Application::Register(const std::shared_ptr<Workbook>& book) {
  // The engine hears of a change first, so SheetCalculate comes before SheetChange.
  registry_.Add(book);
  engine_->Attach(*book);
  book->AddObserver(observer_.get());
  if (book->IsAddin()) {
    addins_.push_back(book);
  } else {
    books_.push_back(book);  // its window joins the order when it is activated
  }
}

void Application::Forget(Workbook& book) {
  // The books that read it keep what they read of it last, as their links record.
  if (registry_.Contains(book) && !book.IsClosed()) {
    if (engine_->IsAttached(book)) {
      const std::vector<Workbook*> readers = engine_->BooksReading(book);
      if (!readers.empty()) KeepLinksTo(book, &readers);
    } else {
      KeepLinksTo(book);
    }
  }
  if (engine_->IsAttached(book)) engine_->Detach(book);
  if (registry_.Contains(book)) registry_.Remove(book);
  auto same = [&](const std::shared_ptr<Workbook>& b) { return b.get() == &book; };
  std::erase_if(books_, same);
  std::erase_if(window_order_, same);
  std::erase_if(addins_, same);
  std::erase_if(running_, same);
  if (options_.store) options_.store->Release(book);
  macros_.erase(&book);
  book_macros_enabled_.erase(&book);
  template_book_types_.erase(&book);
  for (auto it = views_.begin(); it != views_.end();) {
    std::shared_ptr<Worksheet> sheet = it->second.sheet.lock();
    if (!sheet || sheet->IsDeleted()) {
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  // A book that closes takes a cut or copy of its cells with it, as Esc would end it: the
  // book is forgotten before its sheets close, so its own sheets are asked for too.
  if (copy_source_ && (copy_source_->Parent()->IsDeleted() || copy_source_->Parent()->Parent().get() == &book))
    EndCopyMode();
  if (undo_.OnDeletedSheet()) undo_ = UndoState();
  ForgetUndoOf(book);
}

Application::SheetView& Application::ViewOf(Worksheet& sheet) const {
  SheetView& view = views_[&sheet];
  std::shared_ptr<Worksheet> known = view.sheet.lock();
  if (known.get() != &sheet) {
    view = SheetView();
    view.sheet = sheet.shared_from_this();
  }
  return view;
}

void Application::ActivateBook(const std::shared_ptr<Workbook>& book) {
  if (book->IsAddin()) Fail(kErrObjectModel, "Activate method of Workbook class failed");
  std::shared_ptr<Workbook> old = ActiveWorkbook();
  if (old == book) return;
  if (old) {
    Window old_window(this, old);
    Raise([&](ApplicationEvents& s) { s.WindowDeactivate(*old, old_window); });
    Raise([&](ApplicationEvents& s) { s.WorkbookDeactivate(*old); });
  }
  std::erase(window_order_, book);
  window_order_.insert(window_order_.begin(), book);
  Window window(this, book);
  Raise([&](ApplicationEvents& s) { s.WorkbookActivate(*book); });
  Raise([&](ApplicationEvents& s) { s.WindowActivate(*book, window); });
}

void Application::RunOwnMacro(Workbook& book, const std::string& name) {
  if (!enable_events_ || !HasMacro(book, name) || !MacroAllowed(book)) return;
  Run(QualifiedMacroName(book.Name(), name));
}

std::shared_ptr<Workbook> Application::AddWorkbook(const std::string& template_path) {
  std::shared_ptr<Workbook> book;
  if (template_path.empty()) {
    book = Workbook::Create("Book" + std::to_string(++book_counter_), Limits(), SheetsInNewWorkbook());
  } else {
    if (!options_.store) Fail(kErrObjectModel, FileNotFoundMessage(template_path));
    book = options_.store->Open(template_path, Limits());
    std::string folder, name;
    SplitPath(template_path, &folder, &name);
    book->SetFileName("", template_numbering_.NextName(template_path));
    book->SetIsAddin(false);
    template_book_types_[book.get()] = BookTypeOfTemplate(name);
  }
  book->SetSaved(true);
  Register(book);
  if (!template_path.empty() && on_loaded_) on_loaded_(*book);
  // A book made from a template runs its own open macro, as a template's code does.
  if (!template_path.empty()) RunOwnMacro(*book, "Workbook_Open");
  Raise([&](ApplicationEvents& s) { s.NewWorkbook(*book); });
  ActivateBook(book);
  return book;
}

std::shared_ptr<Workbook> Application::OpenWorkbook(const std::string& given_path) {
  const std::string path = FullPath(given_path);
  for (const auto& book : books_) {
    if (!book->Path().empty() && book->FullName() == path) {
      ActivateBook(book);
      return book;
    }
  }
  if (!options_.store) Fail(kErrObjectModel, FileNotFoundMessage(path));
  // A link to an open book's file is that book: two books of one file would each save
  // over the other's work.
  for (const auto& book : books_) {
    if (!book->Path().empty() && options_.store->SameFile(book->FullName(), path)) {
      ActivateBook(book);
      return book;
    }
  }
  std::string folder, name;
  SplitPath(path, &folder, &name);
  if (FindWorkbook(name)) {
    Fail(kErrObjectModel, "A document with the name '" + name +
                              "' is already open. You cannot open two documents with the same name, even if the "
                              "documents are in different folders.");
  }
  // A file the user may not write opens read-only, as the desktop opens a file marked
  // read-only; nothing is taken, since no save of this session can write it.
  bool read_only = options_.store->IsReadOnly(path);
  // The file is taken before it is read, so that what is read is what its holder last
  // saved: a holder that saves and closes meanwhile has either let go of it already or
  // still holds it, and then the user is asked.
  const FileHold hold = read_only ? FileHold{} : options_.store->Hold(path);
  if (hold.held_by) {
    // Without alerts the host takes the book read-only without asking, as it does.
    if (display_alerts_ && UserMessage("'" + name + "' is locked for editing by another session (" +
                                           hold.held_by->Description() + "). Open it read-only?",
                                       kVbYesNo + kVbExclamation) != kVbYes) {
      return nullptr;
    }
    read_only = true;
  } else if (!hold.blocked_by.empty()) {
    // No session could learn that another holds the book: none may write it.
    if (display_alerts_) {
      UserMessage("'" + name + "' cannot be locked for editing: " + hold.blocked_by + " stands at '" + hold.lock_path +
                      "'. It is opened read-only.",
                  kVbOKOnly + kVbExclamation);
    }
    read_only = true;
  }
  std::shared_ptr<Workbook> book = options_.store->Open(path, Limits());
  book->SetReadOnly(read_only);
  book->SetFileName(folder, name);
  book->SetSaved(true);
  Register(book);
  // A name without a path means this book from now on, in the books open beside it.
  for (const auto& [reader, change] : NameLinksBeside(*book)) FollowInUndo(*reader, change);
  if (on_loaded_) on_loaded_(*book);
  RunOwnMacro(*book, "Workbook_Open");
  Raise([&](ApplicationEvents& s) { s.WorkbookOpen(*book); });
  if (!book->IsAddin()) ActivateBook(book);
  return book;
}

std::shared_ptr<Workbook> Application::AdoptWorkbook(std::shared_ptr<Workbook> book) {
  if (!book || book->IsClosed()) Fail(kErrObjectRequired, "Object required");
  if (FindWorkbook(book->Name())) {
    Fail(kErrObjectModel, "A document with the name '" + book->Name() + "' is already open.");
  }
  Register(book);
  RunOwnMacro(*book, "Workbook_Open");
  Raise([&](ApplicationEvents& s) { s.WorkbookOpen(*book); });
  if (!book->IsAddin()) ActivateBook(book);
  return book;
}

void Application::LoadAddin(std::shared_ptr<Workbook> addin) {
  if (!addin || addin->IsClosed()) Fail(kErrObjectRequired, "Object required");
  if (std::find(addins_.begin(), addins_.end(), addin) != addins_.end()) return;
  addin->SetIsAddin(true);
  addin->SetSaved(true);
  Register(addin);
  RunOwnMacro(*addin, "Workbook_Open");
  Raise([&](ApplicationEvents& s) { s.WorkbookOpen(*addin); });
}

void Application::InstallAddin(std::shared_ptr<Workbook> addin) {
  LoadAddin(addin);
  Raise([&](ApplicationEvents& s) { s.WorkbookAddinInstall(*addin); });
}

void Application::UninstallAddin(Workbook& addin) {
  std::shared_ptr<Workbook> book = SharedBook(addin);
  Raise([&](ApplicationEvents& s) { s.WorkbookAddinUninstall(*book); });
  book->RemoveObserver(observer_.get());
  Forget(*book);
  book->Close();
}

std::shared_ptr<Workbook> Application::ThisWorkbook() const {
  if (!running_.empty()) return running_.back();
  if (!addins_.empty()) return addins_.front();
  return nullptr;
}

bool Application::CloseWorkbook(Workbook& book_ref, std::optional<bool> save_changes, const std::string& filename) {
  std::shared_ptr<Workbook> book = SharedBook(book_ref);
  bool cancel = false;
  Raise([&](ApplicationEvents& s) { s.WorkbookBeforeClose(*book, cancel); });
  if (cancel) return false;
  if (!book->Saved()) {
    if (save_changes) {
      if (*save_changes) {
        bool saved = !filename.empty()      ? SaveInternal(*book, filename, false, true)
                     : book->Path().empty() ? SaveInternal(*book, "", true, false)  // the host asks for a name
                                            : SaveInternal(*book, "", false, false);
        if (!saved) return false;
      }
    } else if (display_alerts_) {
      std::string prompt = major_version_ >= 15 ? "Want to save your changes to '" + book->Name() + "'?"
                                                : "Do you want to save the changes you made to '" + book->Name() + "'?";
      int style = kVbYesNoCancel + (major_version_ >= 15 ? 0 : kVbExclamation);
      int answer = UserMessage(prompt, style);
      if (answer == kVbCancel) return false;
      // Yes is the user's own Save: a book without a file asks for a name.
      if (answer == kVbYes && !SaveInternal(*book, "", true, false)) return false;
    }
  }
  bool was_active = ActiveWorkbook() == book;
  if (was_active) {
    Window window(this, book);
    Raise([&](ApplicationEvents& s) { s.WindowDeactivate(*book, window); });
    Raise([&](ApplicationEvents& s) { s.WorkbookDeactivate(*book); });
  }
  book->RemoveObserver(observer_.get());
  Forget(*book);
  book->Close();
  if (was_active && !window_order_.empty()) {
    std::shared_ptr<Workbook> next = window_order_.front();
    Window window(this, next);
    Raise([&](ApplicationEvents& s) { s.WorkbookActivate(*next); });
    Raise([&](ApplicationEvents& s) { s.WindowActivate(*next, window); });
  }
  return true;
}

bool Application::SaveWorkbook(Workbook& book) { return SaveInternal(book, "", false, false); }
bool Application::SaveWorkbookAs(Workbook& book, const std::string& path) {
  if (path.empty()) Fail(kErrObjectModel, "SaveAs method of Workbook class failed");
  return SaveInternal(book, path, false, true);
}

namespace {

// The extension of a file name: from its last dot, when that dot is in the name and not
// its first character.
std::string FileExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= name) return "";
  return path.substr(dot);
}

// The kinds of file a workbook is saved as, by their extensions, with the names the Save
// As dialog offers them by: a host from version 12 on writes the first four, an older one
// the last two. One list, so that a name the dialog takes is a type it offers.
struct FileType {
  const char* extension;
  const char* description;
};
constexpr FileType kFileTypes[] = {
    {".xlsx", "Excel Workbook"},
    {".xlsm", "Excel Macro-Enabled Workbook"},
    {".xltx", "Excel Template"},
    {".xltm", "Excel Macro-Enabled Template"},
    {".xls", "Microsoft Office Excel Workbook"},
    {".xlt", "Template"},
};
constexpr size_t kModernFileTypes = 4;

// Whether a file name's extension is a workbook's, in any letter case; the extension
// decides the kind of file.
bool IsWorkbookExtension(const std::string& extension) {
  const std::string folded = FoldCase(extension);
  return std::any_of(std::begin(kFileTypes), std::end(kFileTypes),
                     [&](const FileType& type) { return folded == type.extension; });
}

// The dialog's list of types: the book's own first, then the others the host writes.
std::vector<FileFilter> SaveAsFileTypes(const std::string& own_extension, bool modern) {
  std::vector<FileFilter> filters;
  const auto offer = [&](const FileType& type) {
    filters.push_back({type.description, std::string("*") + type.extension});
  };
  for (const FileType& type : kFileTypes)
    if (own_extension == type.extension) offer(type);
  const size_t first = modern ? 0 : kModernFileTypes;
  const size_t end = modern ? kModernFileTypes : std::size(kFileTypes);
  for (size_t i = first; i < end; ++i)
    if (own_extension != kFileTypes[i].extension) offer(kFileTypes[i]);
  return filters;
}

constexpr const char* kSameNameAsOpenBook =
    "You cannot save this workbook with the same name as another open workbook or add-in. Choose a different name, "
    "or close the other workbook or add-in before saving.";

// Why the host refuses `name` as a book's file name, else empty: a character it keeps out
// of book names (a reference from a formula brackets a book's name and ends its sheet's at
// ":"), or nothing but dots and blanks before the extension.
std::string FileNameFault(const std::string& name) {
  std::string stem = name;
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && IsWorkbookExtension(name.substr(dot))) {
    stem = name.substr(0, dot);
  }
  if (name.find_first_of(":*?\"<>|[]") == std::string::npos && stem.find_first_not_of(". ") != std::string::npos) {
    return "";
  }
  return "'" + name +
         "' is not a valid file name. A workbook's file name needs a name before its extension and cannot contain "
         "any of these characters: : * ? \" < > | [ ]";
}

// What a save tells the user of the formulas it wrote without figures, naming their sheets
// (Calculator::CellsLeftToCompute); empty when it wrote none.
std::string LeftToComputeNotice(const Workbook& book) {
  Calculator* calculator = book.GetCalculator();
  if (calculator == nullptr) return "";
  std::vector<std::string> names;
  for (const auto& sheet : book.Worksheets())
    if (!calculator->CellsLeftToCompute(*sheet).empty()) names.push_back(sheet->Name());
  if (names.empty()) return "";
  std::string list = names.front();
  for (size_t i = 1; i < names.size(); ++i) list += (i + 1 == names.size() ? " and " : ", ") + names[i];
  return (names.size() == 1 ? "Formulas on the sheet " : "Formulas on the sheets ") + list +
         " were saved without their figures, as this program cannot bring them up to date: the program that "
         "opens the book next computes them.";
}

}  // namespace

std::string Application::OwnFileExtension(const Workbook& book) const {
  if (!book.Path().empty()) {
    const std::string own = FoldCase(FileExtension(book.Name()));
    if (IsWorkbookExtension(own)) return own;
  }
  if (const auto made = template_book_types_.find(&book);
      made != template_book_types_.end() && IsWorkbookExtension(made->second)) {
    return made->second;
  }
  return major_version_ >= 12 ? ".xlsx" : ".xls";
}

std::string Application::WhyNotSavedAt(const Workbook& book, const std::string& path) const {
  std::string folder, name;
  SplitPath(path, &folder, &name);
  if (std::string fault = FileNameFault(name); !fault.empty()) return fault;
  // The host tells open books apart by name alone, so a save may not take another's name
  // in any folder; nor its file under another name, which a link gives it.
  for (const auto& list : {&books_, &addins_}) {
    for (const auto& other : *list) {
      if (other.get() == &book) continue;
      if (EqualsFoldingCase(other->Name(), name) ||
          (!other->Path().empty() && options_.store && options_.store->SameFile(other->FullName(), path))) {
        return kSameNameAsOpenBook;
      }
    }
  }
  return "";
}

std::optional<std::string> Application::ChooseSaveAsPath(const Workbook& book) {
  const std::string own_extension = OwnFileExtension(book);
  OpenFileRequest request;
  request.filters = SaveAsFileTypes(own_extension, major_version_ >= 12);
  request.title = "Save As";
  // As in the host, a refused or unconfirmed name leaves the dialog open for another.
  for (;;) {
    std::optional<std::vector<std::string>> chosen = CurrentUiDriver().GetOpenFilename(request);
    if (!chosen || chosen->empty() || chosen->front().empty()) return std::nullopt;
    std::string target = FullPath(chosen->front());
    std::string folder, name;
    SplitPath(target, &folder, &name);
    if (const std::string fault = FileNameFault(name); !fault.empty()) {
      UserMessage(fault, kVbOKOnly + kVbExclamation);
      continue;
    }
    const std::string extension = FileExtension(target);
    if (extension.empty()) {
      target += own_extension;
    } else if (!IsWorkbookExtension(extension)) {
      UserMessage(
          "This extension can not be used with the selected file type. Change the file extension in the File name "
          "text box or select a different file type by changing the Save as type.",
          kVbOKOnly + kVbExclamation);
      continue;
    }
    if (options_.store && options_.store->Exists(target) &&
        UserMessage("A file named '" + target + "' already exists in this location. Do you want to replace it?",
                    kVbYesNo + kVbExclamation) != kVbYes) {
      continue;
    }
    // As the host does, only once the name is final.
    if (const std::string why = WhyNotSavedAt(book, target); !why.empty()) {
      UserMessage(why, kVbOKOnly + kVbExclamation);
      continue;
    }
    return target;
  }
}

Application::StoreOutcome Application::StoreUnlessChangedElsewhere(Workbook& book, std::string& target, bool by_user) {
  bool named_in_dialog = false;
  for (;;) {
    try {
      options_.store->Save(book, target);
      return named_in_dialog ? StoreOutcome::kWrittenUnderNameChosen : StoreOutcome::kWritten;
    } catch (const FileChangedError&) {
      // Code that saves with alerts off is refused: nothing replaces another's work unasked.
      if (!display_alerts_) throw;
      std::string folder, name;
      SplitPath(target, &folder, &name);
      if (UserMessage(
              "'" + name + "' has been changed by another session since you opened it. Replace it with your version?",
              kVbYesNo + kVbExclamation + kVbDefaultButton2) == kVbYes) {
        options_.store->AcceptChangedFile(book, target);
        continue;
      }
    } catch (const HostError& error) {
      // Nothing was written. Code's save fails as the host's does; the user is told why,
      // naming the file, and may give the book another name.
      if (!by_user) throw;
      UserMessage(error.what(), kVbOKOnly + kVbExclamation);
    }
    if (!OfferSaveAs(book, target)) return StoreOutcome::kCancelled;
    named_in_dialog = true;
  }
}

bool Application::OfferSaveAs(const Workbook& book, std::string& target) {
  std::optional<std::string> chosen = ChooseSaveAsPath(book);
  if (!chosen) {
    Show("Save As dialog cancelled");
    return false;
  }
  target = *chosen;
  return true;
}

namespace {

// Puts a book's Saved mark back as it was when this was made, unless dismissed first: the
// handlers of WorkbookBeforeSave may write to the book (an add-in calculating the figures
// its file is to hold), and a save that then writes nothing leaves the book marked as
// before it began. What the handlers wrote stays.
class SavedMarkKept {
 public:
  explicit SavedMarkKept(Workbook& book) : book_(book), saved_(book.Saved()) {}
  ~SavedMarkKept() {
    if (!dismissed_ && !book_.IsClosed()) book_.SetSaved(saved_);
  }
  void Dismiss() { dismissed_ = true; }
  SavedMarkKept(const SavedMarkKept&) = delete;
  SavedMarkKept& operator=(const SavedMarkKept&) = delete;

 private:
  Workbook& book_;
  const bool saved_;
  bool dismissed_ = false;
};

}  // namespace

bool Application::SaveInternal(Workbook& book_ref, const std::string& path, bool by_user, bool save_as) {
  std::shared_ptr<Workbook> book = SharedBook(book_ref);
  // The host offers its Save As dialog to the user for a book without a file, and for a
  // read-only one once the user agreed to save a copy.
  bool save_as_ui = by_user && (save_as || book->Path().empty());
  if (by_user && !save_as_ui && book->ReadOnly()) {
    if (UserMessage("'" + book->Name() +
                        "' is read-only. To save a copy, click OK, then give the workbook a new name in the Save As "
                        "dialog box.",
                    kVbOKCancel + kVbExclamation) != kVbOK) {
      return false;
    }
    save_as_ui = true;
  }
  SavedMarkKept mark(*book);
  bool cancel = false;
  Raise([&](ApplicationEvents& s) { s.WorkbookBeforeSave(*book, save_as_ui, cancel); });
  if (cancel) {
    // The handler that cancelled decides the mark (a Breakdown saved back is marked saved).
    mark.Dismiss();
    Show("save of " + book->Name() + " cancelled");
    return false;
  }
  std::string target = path;
  bool named_in_dialog = false;
  if (target.empty()) {
    if (save_as_ui) {
      if (!OfferSaveAs(*book, target)) return false;
      named_in_dialog = true;
    } else if (book->Path().empty()) {
      target = options_.default_folder + "/" + book->Name() + OwnFileExtension(*book);
    } else {
      target = book->FullName();
    }
  }
  const std::string old_full_name = book->FullName();
  // Code's save under a name the dialog would refuse fails, before anything is written.
  if (target != old_full_name) {
    if (const std::string why = WhyNotSavedAt(*book, target); !why.empty()) Fail(kErrObjectModel, why);
  }
  if (!options_.store) Fail(kErrObjectModel, "Cannot save '" + target + "': the host has no file store.");
  // Taken whatever the target: a save the file refuses may end under another name.
  const std::vector<Workbook*> reading = engine_->BooksReading(*book);
  const BookReaders readers = ReadersOf(*book, &reading);
  // In manual calculation the host brings the open books up to date before a save (its
  // CalculateBeforeSave, on by default): no figure waiting for F9 is saved as current.
  // Only once the file is chosen, so that a Save As given up calculates nothing.
  if (calculation_ == kXlCalculationManual) Calculate();
  const StoreOutcome stored = StoreUnlessChangedElsewhere(*book, target, by_user);
  if (stored == StoreOutcome::kCancelled) return false;
  mark.Dismiss();
  // Only the name written is told: one whose file could not be written saved nothing.
  if (named_in_dialog || stored == StoreOutcome::kWrittenUnderNameChosen) Show("Save As " + target);
  std::string folder, name;
  SplitPath(target, &folder, &name);
  book->SetFileName(folder, name);
  // The books that read it go on reading it under its new name and path, and so do the
  // formulas their Undo would put back.
  if (book->FullName() != old_full_name) {
    for (const auto& [reader, change] : FollowRenamedBook(*book, readers)) FollowInUndo(*reader, change);
    for (const auto& [reader, change] : NameLinksBeside(*book)) FollowInUndo(*reader, change);
  }
  book->SetSaved(true);
  book->SetReadOnly(false);  // the store holds the file it was written to
  Show("saved " + book->FullName());
  if (const std::string notice = LeftToComputeNotice(*book); !notice.empty()) Show(notice);
  return true;
}

void Application::FollowInUndo(const Workbook& book, const ReferenceAdjustment& change) {
  for (UndoState::SheetPart& part : undo_.parts) {
    if (part.sheet->IsDeleted() || part.sheet->Parent().get() != &book) continue;
    for (Worksheet::HeldCell& held : part.held) {
      if (!held.cell.formula) continue;
      Formula formula = *held.cell.formula;
      if (formula.Adjust(change, part.sheet->ContextAt(held.row, held.column))) held.cell.formula = std::move(formula);
    }
  }
}

bool Application::PrintOut(Workbook& book_ref) {
  std::shared_ptr<Workbook> book = SharedBook(book_ref);
  bool cancel = false;
  Raise([&](ApplicationEvents& s) { s.WorkbookBeforePrint(*book, cancel); });
  if (cancel) return false;
  Show("printed " + book->Name() + "!" + book->ActiveSheet()->Name());
  return true;
}

// ---------------------------------------------------------------- active objects

std::shared_ptr<Workbook> Application::ActiveWorkbook() const {
  return window_order_.empty() ? nullptr : window_order_.front();
}

std::shared_ptr<Worksheet> Application::ActiveSheet() const {
  std::shared_ptr<Workbook> book = ActiveWorkbook();
  return book ? book->ActiveSheet() : nullptr;
}

std::optional<Window> Application::ActiveWindow() const {
  std::shared_ptr<Workbook> book = ActiveWorkbook();
  if (!book) return std::nullopt;
  return Window(const_cast<Application*>(this), book);
}

std::vector<Window> Application::Windows() const {
  std::vector<Window> out;
  for (const auto& book : window_order_) out.emplace_back(const_cast<Application*>(this), book);
  return out;
}

std::optional<Range> Application::ActiveCell() const {
  std::shared_ptr<Worksheet> sheet = ActiveSheet();
  if (!sheet) return std::nullopt;
  return sheet->ActiveCell();
}

Selection Application::GetSelection() const {
  std::optional<Window> window = ActiveWindow();
  if (!window) return Selection::Nothing();
  return window->GetSelection();
}

void Application::Activate(Workbook& book) { ActivateBook(SharedBook(book)); }

void Application::Activate(Worksheet& sheet) {
  if (sheet.IsDeleted()) Fail(kErrObjectRequired, "Object required");
  std::shared_ptr<Workbook> book = SharedBook(sheet.Book());
  if (book->IsAddin() || sheet.Visible() != SheetVisibility::Visible) {
    Fail(kErrObjectModel, "Activate method of Worksheet class failed");
  }
  ActivateBook(book);
  std::shared_ptr<Worksheet> old = book->ActiveSheet();
  if (old.get() == &sheet) return;
  if (old) Raise([&](ApplicationEvents& s) { s.SheetDeactivate(*old); });
  sheet.Activate();
  Raise([&](ApplicationEvents& s) { s.SheetActivate(sheet); });
}

void Application::UserNewWorkbook() {
  std::shared_ptr<Workbook> book = AddWorkbook();
  Show("new " + book->Name());
}

void Application::UserInsertSheet() {
  std::shared_ptr<Workbook> book = ActiveWorkbook();
  if (!book) return Show("insert sheet: no workbook is open");
  if (book->ProtectStructure()) {
    UserMessage("Workbook is protected and cannot be changed.", kVbExclamation);
    return;
  }
  std::shared_ptr<Worksheet> before = book->ActiveSheet();
  std::shared_ptr<Worksheet> sheet = book->AddWorksheet();
  undo_ = UndoState();
  undo_.kind = UndoState::Kind::kNative;
  undo_.caption = "&Undo Insert Sheet";
  undo_.inserted = sheet;
  undo_.active_before = before;
  Show("inserted sheet " + sheet->Name());
  if (before) Raise([&](ApplicationEvents& s) { s.SheetDeactivate(*before); });
  Raise([&](ApplicationEvents& s) { s.SheetActivate(*sheet); });
}

void Application::Select(const Range& range) {
  Worksheet& sheet = range.Sheet();
  if (ActiveSheet().get() != &sheet) Fail(kErrObjectModel, "Select method of Range class failed");
  sheet.SetSelection(range.AreaList());
  ViewOf(sheet).object.reset();
  Raise([&](ApplicationEvents& s) { s.SheetSelectionChange(sheet, range); });
}

void Application::Activate(const Range& range) {
  Worksheet& sheet = range.Sheet();
  if (ActiveSheet().get() != &sheet) Fail(kErrObjectModel, "Activate method of Range class failed");
  if (range.AreasCount() == 1 && range.Count() == 1 && !ViewOf(sheet).object) {
    const Area& cell = range.FirstArea();
    std::vector<Area> current = sheet.SelectionAreas();
    for (const Area& a : current) {
      if (a.Contains(cell.top, cell.left)) {
        sheet.SetSelection(current, cell.top, cell.left);
        return;
      }
    }
  }
  Select(range);
}

void Application::SelectObject(Worksheet& sheet, const std::string& name) {
  if (ActiveSheet().get() != &sheet) Fail(kErrObjectModel, "Select method of Shape class failed");
  ViewOf(sheet).object = name;
}

}  // namespace platform
