/*
 * Implements the QIF format question. The constructor lays out the dialog with sample captions,
 * which SetDateQuestion or SetValueQuestion replace for the value being asked about. Each setter
 * places the options after the "means" label and may preselect one, moving it onto the sample's
 * line. OK and Cancel record mbOK and hide the form. AskInDialog gives every question a fresh
 * dialog, reads the answer only after OK, and unloads the dialog on every path; QIFFormatDialog's
 * two questions go through it.
 */
#include "import/FFormatConfirmation.h"

#include <cmath>
#include <memory>
#include <string>

#include "foundation/window_support.h"
#include "platform/values/conversions.h"
#include "platform/values/host_error.h"

namespace velmora {

namespace {

// Reads the text as the user's regional settings read a date; 0 when they cannot.
long lRegionalDate(const std::string& sText) {
  double serial = 0;
  try {
    // A text the host cannot convert raises HostError, which is reported as 0.
    serial = platform::CDate(platform::Variant(sText));
  } catch (const platform::HostError&) {
    return 0;
  }
  // Non-finite or out-of-range serials count as unreadable. The floor drops any time of day, so
  // 39541.5 becomes 39541. A text that reads as serial 0 is indistinguishable from an unreadable
  // one.
  if (!std::isfinite(serial) || std::fabs(serial) > 3e6) return 0;
  return static_cast<long>(std::floor(serial));
}

std::string sFormatDate(long lDate, const char* sFormat) {
  // Wrapping the day as a date Variant makes FormatValue apply the date format to it.
  return platform::FormatValue(platform::Variant::Date(static_cast<double>(lDate)), sFormat);
}

}  // namespace

FFormatConfirmation::FFormatConfirmation() : platform::Form("FFormatConfirmation", "Velmora Accounts") {
  SetWidth(4665);
  SetHeight(2430);
  lblQuestion = &AddControl<platform::Label>("lblQuestion");
  // The date question keeps this wording; only the value question replaces it.
  lblQuestion->SetCaption("The following transaction date has been found in the QIF file. Please confirm its meaning.");
  lblQuestion->SetWordWrap(true);
  lblQuestion->Move(120, 240, 4455, 495);
  Label2 = &AddControl<platform::Label>("Label2");
  Label2->SetCaption("Use Microsoft Money (OFX) file format to avoid such questions.");
  Label2->Move(120, 760, 4575, 255);
  lblString = &AddControl<platform::Label>("lblString");
  lblString->MutableFont().bold = true;
  lblString->Move(120, 1200, 1035, 195);
  // Auto-sized labels take their width from the caption, which PlaceOptions uses to line up what
  // follows.
  lblString->SetAutoSize(true);
  lblString->SetCaption("12/11/2008");
  lblMeans = &AddControl<platform::Label>("lblMeans");
  lblMeans->Move(1680, 1200, 465, 195);
  lblMeans->SetAutoSize(true);
  lblMeans->SetCaption("means");
  optEuropean = &AddControl<platform::OptionButton>("optEuropean");
  optEuropean->SetCaption("12 November 2008");
  optEuropean->Move(2280, 1200, 1815, 195);
  optAmerican = &AddControl<platform::OptionButton>("optAmerican");
  optAmerican->SetCaption("December 11, 2008");
  optAmerican->Move(2280, 1520, 1935, 195);
  cmdOK = &AddOKButton(*this);
  cmdOK->Move(2280, 1960, 1080, 360);
  cmdCancel = &AddCancelButton(*this);
  cmdCancel->Move(3480, 1960, 1080, 360);

  optEuropean->OnClick = [this] { UpdateOKButton(); };
  optAmerican->OnClick = [this] { UpdateOKButton(); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  // On activation, OK reflects any preselection: enabled if an option is already chosen, disabled
  // otherwise.
  OnActivate = [this] { UpdateOKButton(); };
  // The close box counts as Cancel; the form stays loaded for the caller to read.
  CloseBoxCancels(*this, [this] { cmdCancel_Click(); });
}

void FFormatConfirmation::SetDateQuestion(const ImportedTransaction& clsTransaction) {
  lblString->SetCaption(clsTransaction.sQIFDate);
  int lYear = 0, lMonth = 0, lDay = 0;
  // The date was read day first. The American reading swaps the day and month: 12 November 2008
  // splits to 2008/11/12, and DateSerial(2008, 12, 11) gives 11 December 2008.
  platform::SplitDateSerial(static_cast<double>(clsTransaction.lDate), &lYear, &lMonth, &lDay);
  const long lEuropean = clsTransaction.lDate;
  const long lAmerican = static_cast<long>(platform::DateSerial(lYear, lDay, lMonth));
  optEuropean->SetCaption(sFormatDate(lEuropean, "d mmmm yyyy"));
  optAmerican->SetCaption(sFormatDate(lAmerican, "mmmm d, yyyy"));
  PlaceOptions();
  const long lRegional = lRegionalDate(clsTransaction.sQIFDate);
  // The option is preselected only when the user's regional settings read the text as one of the
  // two dates. With no match or an unreadable text, nothing is chosen and OK waits for a click.
  if (lRegional != 0 && lRegional == lEuropean) {
    Preselect(*optEuropean);
  } else if (lRegional != 0 && lRegional == lAmerican) {
    Preselect(*optAmerican);
  }
}

void FFormatConfirmation::SetValueQuestion(const ImportedTransaction& clsTransaction) {
  lblString->SetCaption(clsTransaction.sQIFAmount);
  // Any comma makes this a comma question; otherwise a period is assumed.
  mbComma = clsTransaction.sQIFAmount.find(',') != std::string::npos;
  const std::string sMark = mbComma ? "comma" : "period";
  lblQuestion->SetCaption(
      "The following transaction value has been found in the QIF file \r\nPlease confirm the meaning of the " + sMark +
      " in it.");
  lblMeans->SetCaption(sMark + " means");
  optEuropean->SetCaption(mbComma ? "decimal separator" : "thousand separator");
  optAmerican->SetCaption(mbComma ? "thousand separator" : "decimal separator");
  PlaceOptions();
  // A lone separator is more often a thousands mark: that reading is offered first.
  Preselect(mbComma ? *optAmerican : *optEuropean);
}

// The upper option is always the European reading, so for the value question choosing it means
// comma decimal, whichever caption it carries.
long FFormatConfirmation::ReadDateAnswer() const { return optEuropean->Value() ? qdfEuropean : qdfAmerican; }

long FFormatConfirmation::ReadValueAnswer() const { return optEuropean->Value() ? qafCommaDecimal : qafPeriodDecimal; }

void FFormatConfirmation::cmdOK_Click() {
  mbOK = true;
  Hide();
}

void FFormatConfirmation::cmdCancel_Click() {
  mbOK = false;
  Hide();
}

// OK is usable only once one of the two meanings is chosen.
void FFormatConfirmation::UpdateOKButton() { cmdOK->SetEnabled(optEuropean->Value() || optAmerican->Value()); }

void FFormatConfirmation::PlaceOptions() {
  // The sample and "means" labels are auto-sized, so each following control starts 160 past the
  // previous one's right edge. With the constructor's lblString at left 120 and width 1035,
  // "means" starts at 1315.
  lblMeans->SetLeft(lblString->Left() + lblString->Width() + 160);
  const double lLeft = lblMeans->Left() + lblMeans->Width() + 160;
  optEuropean->SetLeft(lLeft);
  optAmerican->SetLeft(lLeft);
}

void FFormatConfirmation::Preselect(platform::OptionButton& opt) {
  opt.SetValue(true);
  // Swapping the tops puts the American option on the sample's line and the European one below it.
  // Each dialog is preselected at most once, so the swap is never undone.
  if (&opt == optAmerican) {
    const double lTop = optEuropean->Top();
    optEuropean->SetTop(optAmerican->Top());
    optAmerican->SetTop(lTop);
  }
}

namespace {

// One question in a dialog of its own, unloaded whatever happens.
template <typename Ask, typename Read>
std::optional<long> AskInDialog(Ask ask, Read read) {
  auto frm = std::make_unique<FFormatConfirmation>();
  std::optional<long> answer;
  // The dialog is unloaded before any failure is rethrown. Cancel or the close box leaves answer
  // empty.
  try {
    LoadFormOverExcel(*frm);
    ask(*frm);
    frm->Show();
    if (frm->bOK()) answer = read(*frm);
  } catch (...) {
    UnloadForm(frm);
    throw;
  }
  UnloadForm(frm);
  return answer;
}

}  // namespace

std::optional<long> QIFFormatDialog::AskDateOrder(const ImportedTransaction& sample) {
  return AskInDialog([&](FFormatConfirmation& f) { f.SetDateQuestion(sample); },
                     [](const FFormatConfirmation& f) { return f.ReadDateAnswer(); });
}

std::optional<long> QIFFormatDialog::AskAmountFormat(const ImportedTransaction& sample) {
  return AskInDialog([&](FFormatConfirmation& f) { f.SetValueQuestion(sample); },
                     [](const FFormatConfirmation& f) { return f.ReadValueAnswer(); });
}

}  // namespace velmora
