#include "import/load_statement.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "book/accounts_sheet.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/periods.h"
#include "foundation/sheet_protection.h"
#include "foundation/sort.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "foundation/window_support.h"
#include "import/FFormatConfirmation.h"
#include "import/FLoadAnalysis.h"
#include "import/account_match.h"
#include "import/readers/qif_reader.h"
#include "import/readers/statement_text.h"
#include "import/statement_readers.h"
#include "platform/forms/ui_driver.h"
#include "platform/system/settings.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"
#include "transactions/account_totals.h"
#include "transactions/new_rows.h"
#include "transactions/sheet_layouts.h"
#include "transactions/update_collected.h"

namespace velmora {

namespace {

constexpr const char* kOperation = "EP_LoadBankStatement";
constexpr const char* kSettingsApp = "Velmora";
constexpr const char* kSettingsSection = "Velmora Accounts";
constexpr const char* kFileFilter =
    "Bank Statements - Microsoft Money (*.OFX),*.ofx,Bank Statements - Quicken Interchange (*.QIF),*.qif,"
    "All Files (*.*),*.*";

// Restores the sort options whatever happens between.
class SortOptionsScope {
 public:
  explicit SortOptionsScope(long lOptions) : saved_(glSortOptions) { glSortOptions = lOptions; }
  ~SortOptionsScope() { glSortOptions = saved_; }
  SortOptionsScope(const SortOptionsScope&) = delete;
  SortOptionsScope& operator=(const SortOptionsScope&) = delete;

 private:
  long saved_;
};

// Loading a statement marks its redundant rows before it adds the new ones, so a statement
// whose rows the sheet cannot take must be refused before the first statement changes
// anything. Gives the layouts read, by sheet: they hold until the book changes.
std::map<std::string, TASSheetParams> CheckRowLimits(const Collection<CBankStatement>& colStatements,
                                                     const CollectionPtr<CAccount>& colAccounts) {
  std::map<std::string, TASSheetParams> mapLayouts;
  std::map<std::string, long> mapAdded;  // rows the statements before add to each sheet
  for (const auto& st : colStatements) {
    const auto clsAccount = colAccounts->Item(st->lAccIndex);
    if (st->colTransactions->Count() == 0 || !bWorksheetExists(Deref(gwkbAccountsBook), clsAccount->sRelSheet))
      continue;
    const auto ws = gwkbAccountsBook->GetWorksheet(clsAccount->sRelSheet);
    TASSheetParams p;
    Check(bASReadSheetParams(ws, p));
    long& lAdded = mapAdded[clsAccount->sRelSheet];
    lAdded += st->colTransactions->Count();
    ASCheckRowLimit(*ws, p.lLastRow, lAdded);
    mapLayouts.insert_or_assign(clsAccount->sRelSheet, p);
  }
  return mapLayouts;
}

bool bIsQIF(const std::string& sFileName, const std::string& sText) {
  const bool bQIFName =
      sFileName.size() >= 4 && platform::EqualsIgnoringCase(sFileName.substr(sFileName.size() - 4), ".QIF");
  return bQIFName || platform::StartsWithIgnoringCase(sText, "!Type:");
}

// Every transaction the bank gave no ID (each one of a QIF file, an OFX one whose FITID was
// empty) gets a technical ID, in the collection's order: one day for every ID of the
// command; counters rise with the dates. A statement whose transactions all have bank IDs
// leaves the counter alone.
void GiveTechnicalIDs(Collection<CTransaction>& colNew) {
  const auto bWithoutID = [](const std::shared_ptr<CTransaction>& t) { return t->sID.empty(); };
  if (std::none_of(colNew.begin(), colNew.end(), bWithoutID)) return;
  const long lDay = lTechIDDay(lToday());
  long lCounter = lGetTechIDCounter(lDay);
  for (const auto& t : colNew) {
    if (bWithoutID(t)) t->sID = sNewTechID(lDay, lCounter, false);
  }
  SetTechIDCounter(lCounter, lDay);
}

// Loads one analysed statement into its account's data sheet. mapLayouts: layouts of data
// sheets read with nothing written to the book since, or empty.
void LoadStatement(CBankStatement& st, const CollectionPtr<CAccount>& colAccounts,
                   const std::map<std::string, TASSheetParams>& mapLayouts) {
  const auto clsAccount = colAccounts->Item(st.lAccIndex);
  if (!bWorksheetExists(Deref(gwkbAccountsBook), clsAccount->sRelSheet)) return;
  if ((st.enLoadResult & (lrRedundant | lrEmptyDataSheet)) == 0 && st.colTransactions->Count() == 0) return;

  auto ws = gwkbAccountsBook->GetWorksheet(clsAccount->sRelSheet);
  TSavedSelection udtSheetSelection;
  SaveSheetSelection(udtSheetSelection, ws);
  TSheetProtection udtProtection;
  UnprotectSheetTemporarily(ws, udtProtection);

  if (st.colResult->Count() > 0) Check(bASUpdateCollected(ws, st.colResult));

  if (st.colTransactions->Count() > 0) {
    TASSheetParams p;
    // Marking the redundant rows is a change; reading the layout again walks the table.
    const auto known = mapLayouts.find(clsAccount->sRelSheet);
    if (st.colResult->Count() == 0 && known != mapLayouts.end())
      p = known->second;
    else
      Check(bASReadSheetParams(ws, p));
    {
      // A stable sort: rows of one date keep their order, in the statement and on the sheet.
      SortOptionsScope udtSort(soByDate);
      StableSortCollection(*st.colTransactions, true);
    }
    GiveTechnicalIDs(*st.colTransactions);
    const long lLowestRow = lPlaceNewRows(*st.colTransactions, *clsAccount->colTransactions, p.lLastRow);
    // Nothing above wrote to the sheet since its layout was read.
    Check(bASAddTransactions(ws, st.colTransactions, st.bChangeSign, &p));
    if (lLowestRow >= 1) {
      const std::string sAddress = ws->Cells(static_cast<int>(lLowestRow), static_cast<int>(p.lColPeriod)).Address();
      UNRecordStatementRange(ws, sAddress);
    }
  }

  if ((st.enLoadResult & lrEmptyDataSheet) && !st.bQIF) {
    double dSum = 0;
    for (const auto& t : *st.colTransactions) dSum += t->dAmount;
    ASSetOpeningBalance(clsAccount, platform::Variant(RoundHalfEven(st.dBalance - dSum, 2)));
  }

  RestoreSheetSelection(udtSheetSelection);
  ReprotectSheet(udtProtection);
  ws->Calculate();
}

}  // namespace

long lPlaceNewRows(Collection<CTransaction>& colNew, const Collection<CTransaction>& colExisting, long lLastTableRow) {
  if (colNew.Count() == 0) return -1;
  // The existing rows in date order, rows of one date in sheet order; undated rows sort
  // first and so are never the row a new transaction goes above.
  std::vector<std::pair<long, long>> vExisting;  // date, row
  long lHighestRow = 0;
  for (const auto& t : colExisting) {
    vExisting.emplace_back(t->lDate, t->lRow);
    lHighestRow = std::max(lHighestRow, t->lRow);
  }
  std::stable_sort(vExisting.begin(), vExisting.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
  });
  const long lEndRow = (vExisting.empty() ? lLastTableRow : lHighestRow) + 1;

  // Each new transaction's anchor: the row, as the sheet stands now, it goes above.
  std::vector<std::pair<long, long>> vAnchors;  // anchor row, 1-based position in colNew
  for (long k = 1; k <= colNew.Count(); ++k) {
    const long lDate = colNew.Item(k)->lDate;
    auto later = std::upper_bound(vExisting.begin(), vExisting.end(), lDate,
                                  [](long d, const std::pair<long, long>& e) { return d < e.first; });
    vAnchors.emplace_back(later == vExisting.end() ? lEndRow : later->second, k);
  }
  // Above one anchor the new rows keep their date order; the anchors themselves may come
  // in any order when the sheet is not sorted by date.
  std::stable_sort(vAnchors.begin(), vAnchors.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<long> vOrder;
  for (const auto& [lAnchor, lPosition] : vAnchors) vOrder.push_back(lPosition);
  colNew.Reorder(vOrder);
  // The k-th new row (from 0) has k new rows above it, all above its anchor or at it.
  for (long k = 0; k < colNew.Count(); ++k) colNew.Item(k + 1)->lRow = vAnchors[static_cast<size_t>(k)].first + k;
  return colNew.Item(1)->lRow;
}

std::shared_ptr<CBankStatement> NewBankStatement(ImportedStatement&& udtStatement) {
  auto st = std::make_shared<CBankStatement>();
  st->sAccNumber = udtStatement.sAccNumber;
  st->sBankID = udtStatement.sBankID;
  st->enType = udtStatement.enType;
  st->lDateStart = udtStatement.lDateStart;
  st->lDateEnd = udtStatement.lDateEnd;
  st->lFirstTrnDate = udtStatement.lFirstTrnDate;
  st->dBalance = udtStatement.dBalance;
  st->lBalanceDate = udtStatement.lBalanceDate;
  st->bQIF = udtStatement.bQIF;
  st->colTransactions->Reserve(static_cast<long>(udtStatement.colTransactions.size()));
  for (ImportedTransaction& it : udtStatement.colTransactions) {
    auto t = std::make_shared<CTransaction>();
    t->sID = std::move(it.sID);
    t->lDate = it.lDate;
    t->enType = it.enType;
    t->sDescription = std::move(it.sDescription);
    t->dAmount = it.dAmount;
    t->sCategory = std::move(it.sCategory);
    t->sName = std::move(it.sName);
    t->sMemo = std::move(it.sMemo);
    t->sQIFDate = std::move(it.sQIFDate);
    t->sQIFAmount = std::move(it.sQIFAmount);
    st->colTransactions->Add(std::move(t));
  }
  return st;
}

void RunLoadBankStatement() {
  std::unique_ptr<FLoadAnalysis> frm;
  bool bLongOperation = false;
  bool bRecording = false;
  bool bScreenOff = false;
  RunInErrorFrame("GE_General", kOperation, true, [&] {
    platform::SettingsStore* settings = gSystem.settings;
    const std::string sFormat =
        settings ? settings->GetSetting(kSettingsApp, kSettingsSection, "Format", "OFX") : std::string("OFX");
    const platform::Variant vChosen =
        platform::GetOpenFilename(kFileFilter, sFormat == "QIF" ? 2 : 1, "Load Bank Statement", false);
    const std::string sFileName = platform::CStr(vChosen);
    if (sFileName.empty() || platform::EqualsIgnoringCase(sFileName, "False")) return;

    BeginLongOperation(false);
    bLongOperation = true;
    std::string sText;
    ReadStatementFile(sFileName, sText);
    const bool bQIF = bIsQIF(sFileName, sText);
    if (settings) settings->SaveSetting(kSettingsApp, kSettingsSection, "Format", bQIF ? "QIF" : "OFX");

    CollectionPtr<CAccount> colAccounts;
    Check(bACReadAccounts(colAccounts));
    auto colStatements = NewCollection<CBankStatement>();
    if (bQIF) {
      std::shared_ptr<CBankStatement> clsStatement;
      Check(bReadQIFStatement(sText, clsStatement));
      colStatements->Add(clsStatement);
    } else {
      Check(bCreateXMLFromOFX(sText));
      Check(bReadXMLStatement(std::move(sText), colStatements));
      if (colStatements->Count() == 0) Raise(glUSER_ERROR, "The bank statement contains no data.");
    }

    UNStartRecording(kOperation, "Nothing");
    bRecording = true;
    if (!bGEMatchAccounts(colStatements, colAccounts, bQIF, sFileName))
      Raise(PendingError().lNumber == glUSER_INTERRUPT ? glUSER_INTERRUPT : glHANDLED_ERROR);

    frm = std::make_unique<FLoadAnalysis>();
    LoadFormOverExcel(*frm);
    frm->SetParams(colStatements, colAccounts);
    frm->Show();
    bool bOK = false;
    Check(frm->bReadParams(bOK));
    if (!bOK || colStatements->Count() == 0) return;
    std::map<std::string, TASSheetParams> mapLayouts = CheckRowLimits(*colStatements, colAccounts);

    TSavedSelection udtSelection;
    SaveSelection(udtSelection);
    bool bSaved = true;
    DisableScreenUpdating(bSaved);
    bScreenOff = true;
    for (const auto& st : *colStatements) {
      LoadStatement(*st, colAccounts, mapLayouts);
      mapLayouts.clear();  // the book may have changed
    }
    RestoreSelection(udtSelection);
  });
  IgnoreErrors([&] { UnloadForm(frm); });
  // A cancelled file choice began no long operation; ending one would put the calculation
  // mode and reference style of an earlier command back.
  if (bLongOperation) IgnoreErrors([] { EndLongOperation(false, true); });
  if (bRecording)
    IgnoreErrors([] { UNFinishRecordingOnAccountsSheet(kOperation, sUndoCaption(kCmdLoadBankStatement)); });
  if (bLongOperation || bScreenOff) IgnoreErrors([] { RestoreScreenUpdating(true); });
}

}  // namespace velmora
