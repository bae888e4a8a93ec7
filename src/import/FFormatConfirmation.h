// FFormatConfirmation asks the user the one thing a QIF file left open: whether its
// ambiguous numeric dates are day first or month first, or whether the comma (or period)
// in its amounts is the decimal mark or groups thousands. It shows one sample value from
// the file and its two meanings as a pair of options, the European one (day first; comma
// decimal) above the American one (month first; period decimal), and moves the option it
// preselects onto the sample's line. It reads nothing itself: the answer is a code the
// reader uses to read the pending values again.
//
// The caller loads a new dialog over the host window for each question, sets the
// question, shows it, reads bOK and the answer, and unloads it. QIFFormatDialog does that
// for the QIF reader.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <optional>

#include "import/readers/qif_reader.h"
#include "import/readers/statement.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace velmora {

class FFormatConfirmation : public platform::Form {
 public:
  FFormatConfirmation();

  // The date question for the transaction's date as written (sQIFDate), read day first
  // into lDate.
  void SetDateQuestion(const ImportedTransaction& clsTransaction);
  // The separator question for the transaction's amount as written (sQIFAmount).
  void SetValueQuestion(const ImportedTransaction& clsTransaction);

  bool bOK() const { return mbOK; }
  // qdfEuropean when the upper (European) option is chosen, else qdfAmerican.
  long ReadDateAnswer() const;
  // qafCommaDecimal when the upper (European) option is chosen, else qafPeriodDecimal.
  long ReadValueAnswer() const;

  platform::Label* lblQuestion = nullptr;
  platform::Label* Label2 = nullptr;
  platform::Label* lblString = nullptr;
  platform::Label* lblMeans = nullptr;
  platform::OptionButton* optEuropean = nullptr;
  platform::OptionButton* optAmerican = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;

  void cmdOK_Click();
  void cmdCancel_Click();

 private:
  void UpdateOKButton();
  // The options stand right of "means", which stands right of the sample.
  void PlaceOptions();
  // The preselected option moves onto the sample's line.
  void Preselect(platform::OptionButton& opt);

  bool mbOK = false;
  bool mbComma = false;
};

// The QIF reader's questions, answered by the user through FFormatConfirmation.
// bConfirmDate (statement_readers.cc) asks in the QIF reader's error frame, so that a
// failure while asking or reading again is logged under that procedure's name.
class QIFFormatDialog : public QIFFormatQuestions {
 public:
  std::optional<long> AskDateOrder(const ImportedTransaction& sample) override;
  std::optional<long> AskAmountFormat(const ImportedTransaction& sample) override;
  bool bConfirmDate(bool bDates, const ImportedTransaction& clsSample,
                    const std::function<void(long)>& fnReread) override;
};

}  // namespace velmora
