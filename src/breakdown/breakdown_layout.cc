/*
 * Reads a Breakdown sheet's layout from its named marker cells, finds or creates the Breakdown
 * workbook linked to the accounts book, and reads or writes the sheet's four filter cells.
 * bBDReadSheetParams turns the markers into the row and column numbers of TBDSheetParams and finds
 * the table's last row from the ID column. bBDReadWriteFilterData works only from the cell
 * positions those parameters hold, so they must be read first. bBDOpenBreakdownSheet reuses an
 * open linked workbook or adds one from the template, points its list names at the book and copies
 * the template sheet under a name no sheet carries yet.
 */
#include "breakdown/breakdown_layout.h"

#include <cctype>

#include "book/sheet_refs.h"
#include "breakdown/services.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/long_operation.h"
#include "foundation/periods.h"
#include "foundation/table_ranges.h"
#include "foundation/types.h"
#include "platform/sheets/range.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

// The module name given to every error frame and layout reader below.
constexpr const char* kModule = "BD_Breakdown";

// Up to this many empty ID cells in a row still belong to the table; one more ends it.
constexpr long kTableGap = 5;

// Raised whenever a filter cell cannot be read back into the category, period, duration or
// account.
constexpr const char* kInvalidFilter = "Data of the breadkown sheet appears to be invalid.";

// A text in double quotes as a formula constant holds it: its own quotes doubled.
std::string sQuotedText(const std::string& s) {
  // Example: a"b becomes "a""b", quotes included.
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Collapses each doubled quote to one and keeps a lone quote, undoing sQuotedText's doubling; a""b
// becomes a"b, and four quotes become two.
std::string sUndoubledQuotes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
  }
  return out;
}

// Sheet names compare as the host compares them: ignoring letter case.
bool bSameText(const std::string& a, const std::string& b) {
  // Letters fold byte by byte with tolower, so only single-byte letters compare without case.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string sDurationText(long lDuration) {
  // Example: 1 gives "1 month", 1500 gives "1,500 months"; any value up to 1 takes the singular.
  if (lDuration == DURATION_ALL) return "All months";
  const std::string n = platform::FormatValue(platform::Variant(static_cast<double>(lDuration)), "#,#");
  return n + (lDuration <= 1 ? " month" : " months");
}

// The duration a filter cell's text stands for; 0 when it is none.
long lDurationFromText(std::string s) {
  // Example: "1,500 months" loses " months", skips the comma and gives 1500; "All months" gives
  // DURATION_ALL. Texts longer than nine characters give 0, which keeps n within a long.
  const auto at = s.find(" month");
  if (at != std::string::npos) s.erase(at);
  if (s == "All") return DURATION_ALL;
  if (s.empty() || s.size() > 9) return 0;
  long n = 0;
  for (char c : s) {
    if (c == ',') continue;  // the thousands separator the writer's format puts in
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

bool bBDUnallocatedEitherWay(const std::string& a, const std::string& b) {
  constexpr const char* kUnallocated = "Unallocated";
  // One side empty and the other "Unallocated" in any letter case; two empty texts give false.
  return (a.empty() && platform::EqualsFoldingCase(b, kUnallocated)) ||
         (b.empty() && platform::EqualsFoldingCase(a, kUnallocated));
}

bool bBDReadSheetParams(const std::shared_ptr<platform::Worksheet>& ws, TBDSheetParams& udtParams) {
  // An installed service takes the place of the reading below entirely.
  if (gBreakdownServices.bBDReadSheetParams) return gBreakdownServices.bBDReadSheetParams(ws, udtParams);
  return bRunLayoutReader(kModule, "bBDReadSheetParams", ws, [&] {
    auto& s = *ws;
    auto& p = udtParams;
    auto cell = [&](const char* sMarker, long& lRow, long& lColumn) {
      platform::Range r = s.GetRange(sMarker);
      lRow = r.Row();
      lColumn = r.Column();
    };
    auto column = [&](const char* sMarker) { return static_cast<long>(s.GetRange(sMarker).Column()); };
    // The account-name marker gives the header row as well as its column; the other column markers
    // give only a column.
    cell("ptrCategory", p.lCategoryCellRow, p.lCategoryCellColumn);
    cell("ptrPeriod", p.lPeriodCellRow, p.lPeriodCellColumn);
    cell("ptrDuration", p.lDurationCellRow, p.lDurationCellColumn);
    cell("ptrAccount", p.lAccountCellRow, p.lAccountCellColumn);
    cell("ptrAccNameColumn", p.lHeaderRow, p.lAccNameColumn);
    p.lIDColumn = column("ptrIDColumn");
    p.lRelSheetColumn = column("ptrRelSheetColumn");
    p.lSheetRowColumn = column("ptrSheetRowColumn");
    p.lDateColumn = column("ptrDateColumn");
    p.lTypeColumn = column("ptrTypeColumn");
    p.lDescriptionColumn = column("ptrDescriptionColumn");
    p.lAmountColumn = column("ptrAmountColumn");
    p.lPeriodColumn = column("ptrPeriodColumn");
    p.lCategoryColumn = column("ptrCategoryColumn");
    p.lCommentsColumn = column("ptrCommentsColumn");
    p.lHighlighterColumn = column("ptrHighlighter");
    // Only the ID column decides where the table ends.
    p.lLastRow = lLastUsedRow(s.Cells(p.lHeaderRow, p.lIDColumn), kTableGap);
    // The block runs from the ID column to the highlighter column; in the tests' layout, ID 1 to
    // highlighter 12 gives 12 columns, and header 6 with last row 8 gives 2 rows.
    p.lFirstColumn = p.lIDColumn;
    p.lLastColumn = p.lHighlighterColumn;
    p.lColumnCount = p.lLastColumn - p.lFirstColumn + 1;
    p.lRowCount = p.lLastRow - p.lHeaderRow;
  });
}

// Matches the code name, so a sheet the user renamed is still found; an empty text when none
// carries it.
std::string sSheetNameByCodeName(platform::Workbook& wkb, const std::string& sCodeName) {
  for (const auto& ws : wkb.Worksheets())
    if (ws->CodeName() == sCodeName) return ws->Name();
  return "";
}

std::string sBDLinkedAccountsBook(platform::Workbook& wkb) {
  return sUndoubledQuotes(sGetNamedValue(NamesOf(wkb), "setLinkedAccountsBook", false));
}

// Only a workbook that is no add-in, has never been saved to a path, carries the
// setIsVelmoraBreakdown name and names exactly this book (case-sensitive) counts.
bool bBDIsBreakdownOf(platform::Workbook& wkb, const std::string& sBookName) {
  return !wkb.IsAddin() && wkb.Path().empty() && bNameExists(wkb, "setIsVelmoraBreakdown") &&
         sBDLinkedAccountsBook(wkb) == sBookName;
}

bool bBDOpenBreakdownSheet(std::shared_ptr<platform::Worksheet>& wksBreakdown, bool& bSaved) {
  bool bScreen = false;
  wksBreakdown.reset();
  bSaved = false;
  // Screen updating is switched off inside the frame and restored after it, whether the frame
  // failed or not.
  const bool bResult = RunInErrorFrame(kModule, "bBDOpenBreakdownSheet", false, [&] {
    DisableScreenUpdating(bScreen);
    auto& app = *gxlApp;
    auto& book = Deref(gwkbAccountsBook);
    std::shared_ptr<platform::Workbook> wkb;
    for (const auto& candidate : app.Workbooks()) {
      // The accounts book itself is skipped; the first linked workbook wins, and bSaved keeps its
      // saved state from before this call changes it.
      if (candidate.get() != &book && bBDIsBreakdownOf(*candidate, book.Name())) {
        wkb = candidate;
        bSaved = wkb->Saved();
        break;
      }
    }
    if (!wkb) {
      const std::string sTemplate = gsAddinPath + gsBreakdownTemplate;
      try {
        wkb = app.AddWorkbookFromTemplate(sTemplate);
      } catch (...) {
        // A failed add becomes a user error that names the template path.
        Raise(glUSER_ERROR, "Template " + sTemplate + " is not found!");
      }
      if (gHooks.BreakdownCreated) gHooks.BreakdownCreated();
      // A workbook just made from the template counts as saved.
      bSaved = true;
    }
    const std::string sTemplateSheet = sSheetNameByCodeName(*wkb, "wksBreakdown");
    if (sTemplateSheet.empty()) Raise(glUSER_ERROR, "Template " + wkb->FullName() + " is invalid!");

    // The lists the Category and Period columns offer are the book's own; its name is
    // quoted as a sheet name would be, so a name with an apostrophe still resolves.
    const std::string sBook = sQuotedSheetName(book.Name());
    SetNamedValue(NamesOf(*wkb), "lstISCategories", sBook + "!lstISCategories", false);
    SetNamedValue(NamesOf(*wkb), "lstPeriods", sBook + "!lstPeriods", false);
    SetNamedValue(NamesOf(*wkb), "setLinkedAccountsBook", sQuotedText(book.Name()), false);

    // The sheet steps swallow their errors; whether a copy exists is decided afterwards by the
    // null check on wksBreakdown.
    IgnoreErrors([&] {
      auto wksTemplate = wkb->GetWorksheet(sTemplateSheet);
      // A copy an earlier failure left behind.
      IgnoreErrors([&] {
        for (const auto& left : wkb->Worksheets())
          if (bSameText(left->Name(), sTemplateSheet + " (2)")) {
            left->Delete();
            break;
          }
      });
      wksTemplate->SetVisible(platform::SheetVisibility::Visible);
      wksBreakdown = wksTemplate->Copy(wksTemplate);
      // The next number no sheet of the workbook carries yet: a sheet the user renamed
      // or deleted earlier never makes the new one keep its temporary name.
      long n = static_cast<long>(wkb->Worksheets().size()) - 2;
      auto sName = [](long k) {
        return "Breakdown" + (k == 0 ? std::string() : platform::FormatValue(platform::Variant(double(k)), "#,#"));
      };
      auto bTaken = [&](const std::string& sCandidate) {
        for (const auto& other : wkb->Worksheets())
          if (bSameText(other->Name(), sCandidate)) return true;
        return false;
      };
      while (bTaken(sName(n))) ++n;
      IgnoreErrors([&] { wksBreakdown->SetName(sName(n)); });
      IgnoreErrors([&] { wksBreakdown->SetVisible(platform::SheetVisibility::Visible); });
      // The template goes back to very hidden once the copy exists.
      IgnoreErrors([&] { wksTemplate->SetVisible(platform::SheetVisibility::VeryHidden); });
    });
    if (!wksBreakdown) Raise(glUSER_ERROR, "Error in updating workbook " + wkb->FullName());
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

bool bBDReadWriteFilterData(const std::shared_ptr<platform::Worksheet>& ws, const TBDSheetParams& udtParams,
                            CISCategory& clsCategory, CPeriod& clsPeriod, const CollectionPtr<CAccount>& colAccounts,
                            bool bWrite) {
  return RunInErrorFrame(kModule, "bBDReadWriteFilterData", false, [&] {
    auto& s = *ws;
    const auto& p = udtParams;
    platform::Range category = s.Cells(p.lCategoryCellRow, p.lCategoryCellColumn);
    platform::Range period = s.Cells(p.lPeriodCellRow, p.lPeriodCellColumn);
    platform::Range duration = s.Cells(p.lDurationCellRow, p.lDurationCellColumn);
    platform::Range account = s.Cells(p.lAccountCellRow, p.lAccountCellColumn);
    // A null account list counts as empty, so only "All" can be written or read back.
    const long lAccounts = colAccounts ? colAccounts->Count() : 0;
    if (bWrite) {
      // Texts, all four: a caption or an account name never turns into a number or a formula.
      category.SetConstant(platform::Variant(clsCategory.sCaption));
      period.SetConstant(platform::Variant(clsPeriod.sPeriod()));
      duration.SetConstant(platform::Variant(sDurationText(clsPeriod.lDuration())));
      const long k = clsPeriod.lAccNumber;
      // An account number of 0 or outside the list writes "All".
      account.SetConstant(platform::Variant(k >= 1 && k <= lAccounts ? colAccounts->Item(k)->sName : "All"));
      return;
    }
    // The caption is taken as it stands; only period, duration and account are checked.
    clsCategory.sCaption = sFromVariant(category.Value(), false);
    const long lPeriod = lPeriodFromName(sFromVariant(period.Value(), false));
    clsPeriod.lPeriod = lPeriod;
    // An unknown period name gives -1, which is stored before the error is raised.
    if (lPeriod == -1) Raise(glUSER_ERROR, kInvalidFilter);
    const long lDuration = lDurationFromText(sFromVariant(duration.Value(), false));
    // A duration text that names no number of months gives 0 and fails here.
    if (lDuration < 1) Raise(glUSER_ERROR, kInvalidFilter);
    clsPeriod.lDuration(lDuration);
    // 0 stands for all accounts; a name matches only exactly, and its position in colAccounts
    // becomes the account number.
    clsPeriod.lAccNumber = 0;
    const std::string sAccount = sFromVariant(account.Value(), false);
    if (sAccount == "All") return;
    for (long k = 1; k <= lAccounts; ++k) {
      if (colAccounts->Item(k)->sName == sAccount) {
        clsPeriod.lAccNumber = k;
        return;
      }
    }
    // A name that matches no account.
    Raise(glUSER_ERROR, kInvalidFilter);
  });
}

}  // namespace velmora
