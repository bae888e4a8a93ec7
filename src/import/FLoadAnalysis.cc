#include "import/FLoadAnalysis.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "foundation/utilities.h"
#include "foundation/window_support.h"
#include "import/statement_matching.h"
#include "platform/values/conversions.h"
#include "platform/values/variant.h"
#include "transactions/account_totals.h"
#include "transactions/collect.h"

namespace velmora {
namespace {

constexpr const char* kCrLf = "\r\n";
// A report line of up to this many characters takes one screen line of the report box.
constexpr long kCharsPerScreenLine = 93;
// The margin the report box keeps inside its height before it needs a scroll bar (twips).
constexpr double kReportMargin = 60;

std::string sAmount(double dValue) { return platform::FormatValue(platform::Variant(dValue), "#,0.00;(#,0.00);0"); }
std::string sCount(long lValue) { return platform::FormatValue(platform::Variant(lValue), "#,#"); }
std::string sDate(long lDate) {
  return platform::FormatValue(platform::Variant::Date(static_cast<double>(lDate)), "d mmmm yyyy");
}

bool bDated(const CTransaction& t) { return t.lDate != NULL_LONG; }

// Text positions of the report box count characters, the texts are UTF-8.
long lCharacters(std::string_view sText) {
  long n = 0;
  for (unsigned char c : sText) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

FLoadAnalysis::FLoadAnalysis() : platform::Form("FLoadAnalysis", "Loading Bank Statement") {
  Label1 = &AddControl<platform::Label>("Label1");
  Label1->SetCaption("&Analysis:");
  txtReport = &AddControl<platform::TextBox>("txtReport");
  txtReport->SetMultiLine(true);
  txtReport->SetLocked(true);
  // About 93 characters of the report font to a line, and a dozen lines in view.
  txtReport->SetWidth(5700);
  txtReport->SetHeight(2400);
  txtReport->MutableFont().name = "Arial";
  txtReport->MutableFont().size = 8.25;
  txtTrafficLight = &AddControl<platform::TextBox>("txtTrafficLight");
  txtTrafficLight->SetLocked(true);
  txtTrafficLight->SetTabStop(false);
  txtTrafficLight->SetControlTipText(
      "Red or yellow bar indicates potential problems with loading this bank statement. Green means everything is "
      "OK.");
  cheProceed = &AddControl<platform::CheckBox>("cheProceed");
  cheProceed->SetCaption("&Proceed with loading this bank statement");
  cmdOK = &AddOKButton(*this);
  cmdCancel = &AddCancelButton(*this, "&Cancel");
  picHidden = &AddControl<platform::PictureBox>("picHidden");
  picHidden->SetVisible(false);

  OnLoad = [this] { Form_Load(); };
  OnActivate = [this] { Form_Activate(); };
  txtReport->OnChange = [this] { txtReport_Change(); };
  cheProceed->OnClick = [this] { cheProceed_Click(); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  CloseBoxCancels(*this, [this] { cmdCancel_Click(); });
}

void FLoadAnalysis::Form_Load() {
  picHidden->MutableFont() = txtReport->Font();
  mbScrollBarShown = false;
}

void FLoadAnalysis::SetParams(const CollectionPtr<CBankStatement>& colBankStats,
                              const CollectionPtr<CAccount>& colAccounts) {
  mcolStatements = colBankStats;
  mcolAccounts = colAccounts;
  mbFailed = false;
  menSummary = lrNoNewTransactions;
  cmdOK->SetEnabled(false);
}

bool FLoadAnalysis::bReadParams(bool& bOK) const {
  bOK = mbOK;
  return !mbFailed;
}

void FLoadAnalysis::Form_Activate() {
  // The host raises Activate again when the dialog comes back to the front (after a
  // message box, or switching windows); the statements must be analysed only once, or
  // their new transactions would be compared a second time against rows they matched.
  if (mbAnalysed) return;
  mbAnalysed = true;
  mlExtraLines = 0;
  IgnoreErrors([this] { txtReport->SetFocus(); });
  if (enAnalyse() == rcError) {
    cmdCancel_Click();
    return;
  }
  cheProceed->SetValue(menSummary == 0 || menSummary == lrRedundant ? platform::kChecked : platform::kUnchecked);
  cheProceed->SetEnabled((menSummary & lrNoNewTransactions) == 0);
  cmdOK->SetEnabled(cheProceed->Value() == platform::kChecked);

  platform::OleColor lColour = kLightGreen;
  if (menSummary & lrBalanceMismatch) {
    lColour = kLightRed;
  } else if (menSummary & lrNoNewTransactions) {
    lColour = platform::kSysColor3DLight;
  } else if (menSummary & (lrLaterTransactions | lrRedundant)) {
    lColour = kLightYellow;
  }
  txtTrafficLight->SetBackColor(lColour);
  txtReport->SetSelStart(static_cast<int>(lCharacters(txtReport->Text())));
  txtReport->SetSelLength(0);
}

long FLoadAnalysis::enAnalyse() {
  long enResult = rcError;
  const bool bRan = RunInErrorFrame("FLoadAnalysis", "enAnalyse", false, [&] {
    bool bAnyAnalysed = false;
    // Last first: statements may leave the collection on the way.
    for (long i = Deref(mcolStatements).Count(); i >= 1; --i) {
      if (mcolStatements->Item(i)->lAccIndex <= 0) {
        mcolStatements->Remove(i);
        continue;
      }
      bAnyAnalysed = true;
      AnalyseStatement(i);
    }
    if (menSummary & lrLaterTransactions) AddOutOfDateWarning();
    if (!bAnyAnalysed && !bPrintResult(nullptr)) Raise(glHANDLED_ERROR);
    enResult = rcDone;
  });
  if (!bRan) mbFailed = true;
  return enResult;
}

void FLoadAnalysis::AnalyseStatement(long lIndex) {
  const auto clsStat = mcolStatements->Item(lIndex);
  CBankStatement& st = *clsStat;
  const auto clsAccount = Deref(mcolAccounts).Item(st.lAccIndex);
  st.enLoadResult = 0;
  st.colResult = NewCollection<CTransaction>();
  st.dRedundantBalance = 0;

  // Without its data sheet the account's totals read as an empty sheet, and the statement
  // would be offered for loading into nothing.
  if (!bWorksheetExists(Deref(gwkbAccountsBook), clsAccount->sRelSheet)) {
    // The account list leaves the sheet name empty when it found no sheet for the account.
    const std::string sSheet = clsAccount->sRelSheet.empty() ? "" : " '" + clsAccount->sRelSheet + "'";
    AppendBlock(clsAccount->sName + " - data sheet" + sSheet + " not found; this statement will not be loaded", 0);
    mcolStatements->Remove(lIndex);
    return;
  }

  // From here on the amounts are the ones the sheet will hold.
  if (st.bChangeSign) {
    for (const auto& t : *st.colTransactions) t->dAmount = -t->dAmount;
    st.bChangeSign = false;
  }

  TAccountTotals udtTotals;
  ASReadTotals(clsAccount, udtTotals);
  // The rows collected for this statement alone, so that the loader places new rows among
  // exactly these.
  clsAccount->colTransactions = NewCollection<CTransaction>();
  if (udtTotals.dOpeningBalance == 0 && udtTotals.lNumRows == 0) {
    st.enLoadResult = lrEmptyDataSheet;
    // A QIF statement carries no balance to open the account with.
    if (st.bQIF && st.colTransactions->Count() == 0) st.enLoadResult |= lrNoNewTransactions;
    if (!bPrintResult(&st)) Raise(glHANDLED_ERROR);
    return;
  }

  TCollectFilter udtFilter;
  udtFilter.lDateFrom = st.lFirstTrnDate > 0 ? lMin(st.lFirstTrnDate, st.lDateStart) : st.lDateStart;
  udtFilter.lDateTo = -1;
  udtFilter.lPeriodFrom = -1;
  udtFilter.lPeriodTo = -1;
  udtFilter.enMode = cfmNone;
  if (!bASCollectTransactions(clsAccount, clsAccount->colTransactions, st.lAccIndex, udtFilter, nullptr)) {
    Raise(glHANDLED_ERROR);
  }

  long lLatestBankDate = -1;
  double dLaterSum = 0;
  double dRedundantSum = 0;
  StatementMatcher matcher(*st.colTransactions);
  for (const auto& row : *clsAccount->colTransactions) {
    const bool bRowDated = bDated(*row);
    const bool bBank = row->enType == ttBankStatement;
    if (bRowDated && bBank && row->lDate > lLatestBankDate) lLatestBankDate = row->lDate;
    if (bRowDated && row->lDate > st.lDateEnd) {
      if (bBank) dLaterSum += row->dAmount;
      continue;
    }
    const auto trn = matcher.TakeMatch(*row);
    if (trn && !bRowDated) row->lDate = trn->lDate;
    if (!trn && bRowDated && bBank && row->lDate > st.lDateStart && row->lDate < st.lDateEnd &&
        st.lDateStart < st.lDateEnd) {
      row->bHighlight = true;
      st.colResult->Add(row);
      dRedundantSum += row->dAmount;
    }
  }

  // Only the new transactions stay.
  matcher.RemoveTakenFrom(*st.colTransactions);

  if (st.colResult->Count() > 0) {
    st.enLoadResult |= lrRedundant;
    st.dRedundantBalance = dRedundantSum;
    menSummary |= lrRedundant;
    menSummary &= ~lrNoNewTransactions;
  }
  if (lLatestBankDate > -1 && lLatestBankDate > st.lDateEnd) {
    st.enLoadResult |= lrLaterTransactions;
    menSummary |= lrLaterTransactions;
  }

  if (!st.bQIF) {
    double dSheetBalance = udtTotals.dOpeningBalance + udtTotals.dBankStatement - dLaterSum;
    for (const auto& t : *st.colTransactions) {
      dSheetBalance += t->dAmount;
      if (t->lDate > lLatestBankDate) lLatestBankDate = t->lDate;
    }
    const double dBankBalance = RoundHalfEven(st.dBalance, 2);
    bool bDisagree = RoundHalfEven(dSheetBalance, 2) != dBankBalance;
    if (bDisagree && (st.enLoadResult & lrRedundant)) {
      bDisagree = RoundHalfEven(dSheetBalance - dRedundantSum, 2) != dBankBalance;
    }
    if (bDisagree) {
      st.dMismatchBalance = dSheetBalance;
      // Without any dated bank transaction on either side, the statement's own end date
      // is the only date the sheet balance can be shown for.
      st.lMismatchDate = lLatestBankDate > 0 ? lMin(lLatestBankDate, st.lDateEnd) : st.lDateEnd;
      st.enLoadResult |= lrBalanceMismatch;
      menSummary |= lrBalanceMismatch;
    }
  }

  if (st.colTransactions->Count() == 0) {
    st.enLoadResult |= lrNoNewTransactions;
  } else {
    menSummary &= ~lrNoNewTransactions;
  }
  if (!bPrintResult(&st)) Raise(glHANDLED_ERROR);
}

bool FLoadAnalysis::bPrintResult(const CBankStatement* clsStatement) {
  return RunInErrorFrame(
      "FLoadAnalysis", "bPrintResult", false,
      [&] {
        std::string sBlock;
        long lExtra = 0;
        auto line = [&](const std::string& sLine) {
          sBlock += sLine + kCrLf;
          // A line of up to 93 characters takes one screen line, 94 to 186 two, ...
          if (!sLine.empty()) lExtra += (lCharacters(sLine) - 1) / kCharsPerScreenLine;
        };
        if (clsStatement == nullptr) {
          line("Nothing to load.");
        } else {
          const CBankStatement& st = *clsStatement;
          const auto& clsAccount = mcolAccounts->Item(st.lAccIndex);
          const long lNew = st.colTransactions->Count();
          if (st.enLoadResult & lrNoNewTransactions) {
            line(clsAccount->sName + " - no new transactions");
          } else if (st.enLoadResult == lrEmptyDataSheet && lNew == 0) {
            line(clsAccount->sName + " - opening balance is set: ");
            line(sAmount(st.dBalance) + " as of " + sDate(st.lBalanceDate));
            menSummary &= ~lrNoNewTransactions;
          } else {
            line(clsAccount->sName + " - " + sCount(lNew) + (lNew > 1 ? " new transactions" : " new transaction"));
            menSummary &= ~lrNoNewTransactions;
          }
          if (st.enLoadResult & lrLaterTransactions) {
            line("The data sheet contains transactions dated later than the statement end date (" + sDate(st.lDateEnd) +
                 ")");
          }
          if (st.enLoadResult & lrRedundant) {
            const long n = st.colResult->Count();
            line("The data sheet currently contains " + sCount(n) + " " +
                 (n > 1 ? "transactions which appear " : "transaction which appears ") +
                 "to be redundant based on the bank statement data. " + (n == 1 ? "It " : "They ") +
                 "will be highlighted on the data sheet" +
                 ((st.enLoadResult & lrNoNewTransactions) ? "." : " if you proceed to load."));
          }
          if (st.enLoadResult & lrBalanceMismatch) {
            const double dDifference = std::fabs(RoundHalfEven(st.dMismatchBalance, 2) - RoundHalfEven(st.dBalance, 2));
            line("Mismatch of closing balances (difference " + sAmount(dDifference) + ")");
            line(sAmount(st.dMismatchBalance) + " as of " + sDate(st.lMismatchDate) + " - per data sheet" +
                 ((st.enLoadResult & lrNoNewTransactions) ? "" : " if you proceed to load"));
            line(sAmount(st.dBalance) + " as of " + sDate(st.lBalanceDate) + " - per bank statement");
          }
        }
        sBlock.resize(sBlock.size() - 2);  // no line break after the last line
        AppendBlock(sBlock, lExtra);
      },
      [this] { mbFailed = true; });
}

void FLoadAnalysis::AppendBlock(const std::string& sBlock, long lExtraLines) {
  std::string sText = txtReport->Text();
  if (!sText.empty()) sText += std::string(kCrLf) + kCrLf;
  mlExtraLines += lExtraLines;
  txtReport->SetText(sText + sBlock);
  txtReport->SetSelStart(static_cast<int>(lCharacters(txtReport->Text())));
}

void FLoadAnalysis::AddOutOfDateWarning() { AppendBlock("This statement seems to be out of date.", 0); }

void FLoadAnalysis::txtReport_Change() {
  std::string sMeasured = txtReport->Text();
  for (long k = 0; k < mlExtraLines; ++k) sMeasured += kCrLf;
  const bool bShow = picHidden->TextHeight(sMeasured) > txtReport->Height() - kReportMargin;
  if (bShow == mbScrollBarShown) return;
  mbScrollBarShown = bShow;
  txtReport->ShowVerticalScrollBar(bShow);
}

void FLoadAnalysis::cheProceed_Click() { cmdOK->SetEnabled(cheProceed->Value() == platform::kChecked); }

void FLoadAnalysis::cmdOK_Click() {
  mbOK = true;
  Hide();
}

void FLoadAnalysis::cmdCancel_Click() {
  mbOK = false;
  Hide();
}

}  // namespace velmora
