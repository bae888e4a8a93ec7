// FLoadAnalysis compares each matched bank statement with its account's data sheet
// (AnalyseStatement), shows what loading it would do, and lets the user decide whether to
// go ahead. Nothing is written to the book here: the analysis leaves its findings in the
// caller's records, and the loader acts on exactly those.
//
// What the analysis leaves behind, per statement kept in the collection:
//   - enLoadResult: the LoadResultFlags found;
//   - colTransactions: only the statement's new transactions (not those dated before the
//     book's first month that a non-zero opening balance holds), with the amounts as they
//     will be written (a statement to be loaded with its signs changed has its amounts
//     negated here and bChangeSign cleared, so comparing, the balance check and writing
//     all see the same numbers, and a reload finds what the first load wrote);
//   - colResult: the data-sheet rows judged redundant, each with bHighlight set;
//   - dRedundantBalance, dMismatchBalance, lMismatchDate.
// The account's colTransactions holds the data-sheet rows collected for the comparison,
// with their rows; an undated row that matched a statement transaction carries that
// transaction's date (in the record only), which the loader places new rows by.
// Statements without an account, and statements whose account has no data sheet (those
// are named in the report), are removed from the collection.
//
// The caller loads the dialog over the host window, calls SetParams, shows it modally (the
// analysis runs when it first activates; a second activation does not run it again),
// reads bReadParams and unloads it.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace velmora {

// The traffic light's colours.
inline constexpr platform::OleColor kLightRed = platform::Rgb(255, 0, 0);
inline constexpr platform::OleColor kLightYellow = platform::Rgb(245, 245, 0);
inline constexpr platform::OleColor kLightGreen = platform::Rgb(122, 207, 65);

// What the dialog shows for the summary of all analysed statements (LoadResultFlags):
// the proceed box starts ticked when the statements bring nothing to look at but
// redundant rows, it can be ticked only when something is to be loaded, and the light
// shows the gravest finding.
bool bProceedTicked(long enSummary);
bool bProceedEnabled(long enSummary);
platform::OleColor TrafficLightColour(long enSummary);

class FLoadAnalysis : public platform::Form {
 public:
  FLoadAnalysis();

  // Keeps both collections (the caller's own objects) for the analysis.
  void SetParams(const CollectionPtr<CBankStatement>& colBankStats, const CollectionPtr<CAccount>& colAccounts);
  // False when the analysis failed; bOK tells whether the user ticked the proceed box and
  // pressed OK.
  bool bReadParams(bool& bOK) const;

  // The summary of all analysed statements (LoadResultFlags); bit 1 means nothing to load.
  long enSummary() const { return menSummary; }

  platform::Label* Label1 = nullptr;
  platform::TextBox* txtReport = nullptr;
  platform::TextBox* txtTrafficLight = nullptr;
  platform::CheckBox* cheProceed = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;
  platform::PictureBox* picHidden = nullptr;

 private:
  void Form_Load();
  void Form_Activate();
  void txtReport_Change();
  void cheProceed_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  long enAnalyse();
  // Analyses the statement at lIndex, records and reports the findings; one whose account
  // has no data sheet leaves the collection. lBookStart: the first day of the book's time
  // range (0: none).
  void AnalyseAndReport(long lIndex, long lBookStart);
  // Appends the lines as one block of the report.
  bool bPrintResult(const std::vector<std::string>& vLines);
  void AppendBlock(const std::string& sBlock, long lExtraLines);
  void AddOutOfDateWarning();

  CollectionPtr<CBankStatement> mcolStatements;
  CollectionPtr<CAccount> mcolAccounts;
  long menSummary = lrNoNewTransactions;
  bool mbOK = false;
  bool mbFailed = false;
  bool mbAnalysed = false;  // the analysis has run for this dialog
  long mlExtraLines = 0;
  bool mbScrollBarShown = false;
};

}  // namespace velmora
