#include "import/FLoadAnalysis.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "foundation/utilities.h"
#include "foundation/window_support.h"
#include "import/statement_analysis.h"
#include "transactions/account_totals.h"

namespace velmora {
namespace {

constexpr const char* kCrLf = "\r\n";
// A report line of up to this many characters takes one screen line of the report box.
constexpr long kCharsPerScreenLine = 93;
// The margin the report box keeps inside its height before it needs a scroll bar (twips).
constexpr double kReportMargin = 60;

// Text positions of the report box count characters, the texts are UTF-8.
long lCharacters(std::string_view sText) {
  long n = 0;
  for (unsigned char c : sText) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool bProceedTicked(long enSummary) { return enSummary == 0 || enSummary == lrRedundant; }

bool bProceedEnabled(long enSummary) { return (enSummary & lrNoNewTransactions) == 0; }

platform::OleColor TrafficLightColour(long enSummary) {
  if (enSummary & lrBalanceMismatch) return kLightRed;
  if (enSummary & lrNoNewTransactions) return platform::kSysColor3DLight;
  if (enSummary & (lrLaterTransactions | lrRedundant)) return kLightYellow;
  return kLightGreen;
}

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
  cheProceed->SetValue(bProceedTicked(menSummary) ? platform::kChecked : platform::kUnchecked);
  cheProceed->SetEnabled(bProceedEnabled(menSummary));
  cmdOK->SetEnabled(cheProceed->Value() == platform::kChecked);
  txtTrafficLight->SetBackColor(TrafficLightColour(menSummary));
  txtReport->SetSelStart(static_cast<int>(lCharacters(txtReport->Text())));
  txtReport->SetSelLength(0);
}

long FLoadAnalysis::enAnalyse() {
  long enResult = rcError;
  const bool bRan = RunInErrorFrame("FLoadAnalysis", "enAnalyse", false, [&] {
    bool bAnyAnalysed = false;
    const long lBookStart = lBookStartDay();
    // Last first: statements may leave the collection on the way.
    for (long i = Deref(mcolStatements).Count(); i >= 1; --i) {
      if (mcolStatements->Item(i)->lAccIndex <= 0) {
        mcolStatements->Remove(i);
        continue;
      }
      bAnyAnalysed = true;
      AnalyseAndReport(i, lBookStart);
    }
    if (menSummary & lrLaterTransactions) AddOutOfDateWarning();
    if (!bAnyAnalysed) Check(bPrintResult({kNothingToLoad}));
    enResult = rcDone;
  });
  if (!bRan) mbFailed = true;
  return enResult;
}

void FLoadAnalysis::AnalyseAndReport(long lIndex, long lBookStart) {
  const auto clsStat = mcolStatements->Item(lIndex);
  CBankStatement& st = *clsStat;
  const auto clsAccount = Deref(mcolAccounts).Item(st.lAccIndex);
  // Without its data sheet the account's totals read as an empty sheet, and the statement
  // would be offered for loading into nothing.
  if (!bWorksheetExists(Deref(gwkbAccountsBook), clsAccount->sRelSheet)) {
    AppendBlock(sNoDataSheetReport(*clsAccount), 0);
    mcolStatements->Remove(lIndex);
    return;
  }
  TAccountTotals udtTotals;
  CollectForAnalysis(st, clsAccount, udtTotals);
  const StatementAnalysis udtAnalysis =
      AnalyseStatement(st, clsAccount->sName, *clsAccount->colTransactions, udtTotals, lBookStart);
  RecordAnalysis(udtAnalysis, st);
  AddToSummary(menSummary, udtAnalysis.enLoadResult);
  Check(bPrintResult(udtAnalysis.vReport));
}

bool FLoadAnalysis::bPrintResult(const std::vector<std::string>& vLines) {
  return RunInErrorFrame(
      "FLoadAnalysis", "bPrintResult", false,
      [&] {
        std::string sBlock;
        long lExtra = 0;
        for (size_t k = 0; k < vLines.size(); ++k) {
          const std::string& sLine = vLines[k];
          if (k > 0) sBlock += kCrLf;
          sBlock += sLine;
          // A line of up to 93 characters takes one screen line, 94 to 186 two, ...
          if (!sLine.empty()) lExtra += (lCharacters(sLine) - 1) / kCharsPerScreenLine;
        }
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

void FLoadAnalysis::AddOutOfDateWarning() { AppendBlock(kOutOfDateWarning, 0); }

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
