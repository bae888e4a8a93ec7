// The QIF reader: the text of a Quicken Interchange Format file in, one ImportedStatement
// out (a QIF file names no account, so it is always one statement).
//
// QIF writes dates and amounts in whatever regional style the exporting program used, so
// the reader decides from the file itself whether numeric dates are month first or day
// first and whether the comma or the period is the decimal mark. Values read before the
// file has shown the answer are read provisionally and read again once a later value
// settles it; when the whole file leaves a question open the reader asks the user once
// per question, through QIFFormatQuestions.
//
// A record ends at a "^" line, the last one also at the end of the text, and must have a
// date and an amount to be stored; a record without an amount is dropped, one without a
// date is an error. Lines of other codes (an !Option or a second !Type line after the last
// record) are not read. A second date or amount in one record is an error too: a missing
// "^" between two records must not let one transaction take the other's place. Errors
// raise AccountsError: glUSER_ERROR with the user's message (not a QIF file, invalid date
// or amount with its line, a second date or amount, a line longer than a cell),
// glUSER_INTERRUPT when the user cancels a question, and glHANDLED_ERROR when the
// questions' bConfirmDate reports a failure it has handled itself; nothing is handed back
// then. The command's bReadQIFStatement (import/statement_readers.h) is the procedure with
// the error frame around ReadQIFStatement.
//
// Reads the current regional settings (dates written with month names, undecidable
// amounts): not thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "import/readers/statement.h"

namespace velmora {

// How numeric dates are written: the reading state's date-order code.
enum QIFDateFormat : long { qdfUndecided = 0, qdfAmerican = 1, qdfEuropean = 2, qdfText = 3, qdfYearFirst = 4 };
// What the comma and the period mean in amounts: the reading state's separator code.
enum QIFAmountFormat : long { qafUndecided = 0, qafCommaDecimal = 1, qafPeriodDecimal = 2 };

// The questions the reader asks when a file leaves the date order or the decimal mark open.
// The format confirmation dialog answers them for the user; tests answer with a stub.
class QIFFormatQuestions {
 public:
  virtual ~QIFFormatQuestions() = default;
  // `sample` holds the date as written (sQIFDate) and as read day first (lDate). Returns
  // qdfEuropean or qdfAmerican, or nullopt when the user cancels.
  virtual std::optional<long> AskDateOrder(const ImportedTransaction& sample) = 0;
  // `sample` holds the amount as written (sQIFAmount). Returns qafCommaDecimal or
  // qafPeriodDecimal, or nullopt when the user cancels.
  virtual std::optional<long> AskAmountFormat(const ImportedTransaction& sample) = 0;

  // Asks the date question (bDates) or the separator question about `sample`, the first
  // value still pending, and hands the answer to `reread`, which reads every pending value
  // again. Raises glUSER_INTERRUPT when the user cancels. An override may run this in an
  // error frame of its own and return False after a failure that frame has handled; the
  // reader then raises glHANDLED_ERROR.
  virtual bool bConfirmDate(bool bDates, const ImportedTransaction& sample, const std::function<void(long)>& reread);
};

ImportedStatement ReadQIFStatement(std::string_view text, QIFFormatQuestions& questions);

// The line that starts at `position` (lines end at CR, LF, CR LF or LF CR); `position`
// moves to the start of the next line, or past the end of the text.
std::string_view sQIFReadLine(std::string_view text, size_t& position);

// A QIF date to a date serial, or 0 when it is no date of the workbook. `code` is the
// date-order code (QIFDateFormat), read and updated.
long lQIFParseDate(std::string_view text, long& code);

// A QIF amount. Around its number the text may hold blanks, a currency sign, parentheses
// or a minus after it for a negative amount, and spaces, no-break spaces or apostrophes
// grouping its digits; an empty text is 0. `code` is the separator code (QIFAmountFormat),
// read and updated; `text` may be cleaned of grouping marks once the code is known. False
// when the text is not wholly one amount or its number does not fit a double.
bool bQIFParseAmount(std::string& text, double& amount, long& code);

}  // namespace velmora
