#include "import/readers/qif_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/errors.h"
#include "import/readers/statement_text.h"
#include "platform/values/conversions.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace velmora {

namespace {

constexpr const char* kNotQIF =
    "This file does not appear to be a bank statement saved in the QIF (Quicken Interchange) format.";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

[[noreturn]] void RaiseUser(std::string message) { throw AccountsError(glUSER_ERROR, std::move(message)); }

bool IsCurrencySign(char32_t c) { return c == U'$' || (c >= 0xA2 && c <= 0xA5) || (c >= 0x20A0 && c <= 0x20CF); }
// Blanks a bank may leave around an amount or its sign: spaces, tabs and the no-break spaces.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x202F || c == 0x2009; }
// Marks that group thousands in some countries and never stand for the decimal point.
bool IsGroupingMark(char32_t c) {
  return c == U' ' || c == 0xA0 || c == 0x202F || c == 0x2009 || c == U'\'' || c == 0x2019;
}

// The amount as a bank may write it around its number — a currency sign before or after
// it, parentheses for a negative amount, a minus before or after it, and spaces, no-break
// spaces or apostrophes grouping its digits — reduced to a minus when negative, then digits
// with the "," and "." marks exactly as written ("($1 234,56)" gives "-1234,56"). nullopt
// when the text is not wholly one amount: the leading-number reading would take "12abc",
// "1e5" or "$ twelve" silently for another value. A text of blanks is an empty amount.
std::optional<std::string> PlainAmount(std::string_view text) {
  std::vector<char32_t> chars;
  for (size_t pos = 0; pos < text.size();) chars.push_back(platform::NextUtf8(text, pos));
  size_t begin = 0, end = chars.size();
  auto trim = [&] {
    while (begin < end && IsBlank(chars[begin])) ++begin;
    while (end > begin && IsBlank(chars[end - 1])) --end;
  };
  trim();
  bool negative = false;
  int signs = 0;
  if (begin < end && chars[begin] == U'(') {
    if (chars[end - 1] != U')' || end - begin < 2) return std::nullopt;
    negative = true;
    ++signs;
    ++begin;
    --end;
    trim();
  }
  // Signs and one currency sign, in either order, at either end.
  bool currency = false;
  auto take_marks = [&](bool front) {
    for (;;) {
      trim();
      if (begin >= end) return;
      char32_t c = front ? chars[begin] : chars[end - 1];
      if (c == U'-' || (front && c == U'+')) {
        negative = negative || c == U'-';
        ++signs;
      } else if (IsCurrencySign(c) && !currency) {
        currency = true;
      } else {
        return;
      }
      front ? ++begin : --end;
    }
  };
  take_marks(true);
  take_marks(false);
  if (signs > 1) return std::nullopt;
  std::string plain = negative ? "-" : "";
  bool digits = false;
  for (size_t i = begin; i < end; ++i) {
    char32_t c = chars[i];
    if ((c >= U'0' && c <= U'9') || c == U',' || c == U'.') {
      digits = digits || (c != U',' && c != U'.');
      plain.push_back(static_cast<char>(c));
    } else if (!IsGroupingMark(c) || i == begin || i + 1 == end || !(chars[i - 1] >= U'0' && chars[i - 1] <= U'9') ||
               !(chars[i + 1] >= U'0' && chars[i + 1] <= U'9')) {
      return std::nullopt;  // a grouping mark stands between two digits
    }
  }
  if (!digits && plain.size() > (negative ? 1u : 0u)) return std::nullopt;  // marks without a digit
  if (!digits && (negative || currency)) return std::nullopt;
  return plain;
}

// A plain amount's number once its decimal mark is ".": an optional minus, digits and at
// most one point; nullopt for anything else and for a number a double cannot hold.
std::optional<double> WholeNumber(const std::string& text) {
  std::string_view body(text);
  if (body.starts_with('-')) body.remove_prefix(1);
  if (body.empty()) return 0.0;  // an empty T line
  if (body == "." || body.find_first_not_of("0123456789.") != std::string_view::npos ||
      std::count(body.begin(), body.end(), '.') > 1) {
    return std::nullopt;
  }
  std::optional<double> value = LeadingNumber(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Reads a date in the user's regional settings; 0 when it is none.
long RegionalDate(std::string_view text) {
  double serial = 0;
  try {
    serial = platform::CDate(platform::Variant(text));
  } catch (const platform::HostError&) {
    return 0;
  }
  if (!std::isfinite(serial)) return 0;
  serial = std::nearbyint(serial);
  if (serial < kFirstStatementDate || serial > kLastStatementDate) return 0;
  return static_cast<long>(serial);
}

long NumericDate(std::string_view text, long& code) {
  if (code != qdfAmerican && code != qdfEuropean) code = qdfUndecided;
  std::string_view parts[3];
  size_t pos = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      while (pos < text.size() && !IsDigit(text[pos])) ++pos;
    }
    size_t begin = pos;
    // Day and month take at most two digits, so "010208" reads as three parts.
    while (pos < text.size() && IsDigit(text[pos]) && (part == 2 || pos - begin < 2)) ++pos;
    parts[part] = text.substr(begin, pos - begin);
  }
  while (pos < text.size() && !IsDigit(text[pos])) ++pos;
  if (pos < text.size()) return 0;  // a fourth group of digits
  for (const std::string_view& part : parts) {
    if (part.empty()) return 0;
  }
  std::string year_text(parts[2]);
  if (year_text.size() == 2) year_text.insert(0, year_text < "90" ? "20" : "19");
  if (year_text.size() == 1) year_text.insert(0, "200");
  if (year_text.size() > 5) return 0;
  int first = std::stoi(std::string(parts[0]));
  int second = std::stoi(std::string(parts[1]));
  int year = std::stoi(year_text);
  long order = code;
  if (order == qdfUndecided && (first > 12 || second > 12)) order = code = first > 12 ? qdfEuropean : qdfAmerican;
  // Undecided dates read day first until the file shows otherwise.
  std::optional<long> serial =
      order == qdfAmerican ? StatementDateSerial(year, first, second) : StatementDateSerial(year, second, first);
  return serial.value_or(0);
}

void DayAndMonth(long serial, int* day, int* month) {
  int year = 0;
  platform::SplitDateSerial(serial, &year, month, day);
}

}  // namespace

bool QIFFormatQuestions::bConfirmDate(bool bDates, const ImportedTransaction& sample,
                                      const std::function<void(long)>& reread) {
  std::optional<long> answer = bDates ? AskDateOrder(sample) : AskAmountFormat(sample);
  if (!answer) throw AccountsError(glUSER_INTERRUPT, "User interrupt occurred");
  reread(*answer);
  return true;
}

std::string_view sQIFReadLine(std::string_view text, size_t& position) {
  // One search for either line-end character: searching for each separately would scan to
  // the end of the text on every line of a file that uses only one of them.
  size_t end = text.find_first_of("\r\n", position);
  if (end == std::string_view::npos) {
    std::string_view line = position < text.size() ? text.substr(position) : std::string_view();
    position = text.size() + 1;
    return line;
  }
  std::string_view line = text.substr(position, end - position);
  bool pair = end + 1 < text.size() && (text[end + 1] == '\r' || text[end + 1] == '\n') && text[end + 1] != text[end];
  position = pair ? end + 2 : end + 1;
  return line;
}

long lQIFParseDate(std::string_view text, long& code) {
  if (platform::LikeMatch(text, "########")) {
    code = qdfYearFirst;
    try {
      return lDateFromYYYYMMDD(text);
    } catch (const AccountsError&) {
      return 0;  // a date outside the workbook's range
    }
  }
  if (platform::LikeMatch(text, "####?#*#")) {
    code = qdfYearFirst;
    return lDateFromYMDText(text);
  }
  if (platform::LikeMatch(text, "*[A-Za-z]*")) {
    code = qdfText;
    return RegionalDate(text);
  }
  return NumericDate(text, code);
}

bool bQIFParseAmount(std::string& text, double& amount, long& code) {
  std::optional<std::string> plain = PlainAmount(text);
  if (!plain) return false;
  const std::string& number = *plain;
  if (code == qafUndecided) {
    bool comma = Contains(number, ',');
    bool period = Contains(number, '.');
    if (!comma && !period) {
      std::optional<double> value = WholeNumber(number);
      if (!value) return false;
      amount = *value;
      return true;
    }
    using platform::LikeMatch;
    if (LikeMatch(number, "*[,.]##")) {
      code = number[number.size() - 3] == ',' ? qafCommaDecimal : qafPeriodDecimal;
    } else if ((comma && !LikeMatch(number, "*,###*")) || LikeMatch(number, "*.###.*") || LikeMatch(number, "*.000")) {
      code = qafCommaDecimal;
    } else if ((period && !LikeMatch(number, "*.###*")) || LikeMatch(number, "*,###,*") || LikeMatch(number, "*,000")) {
      code = qafPeriodDecimal;
    } else {
      // Nothing in the text itself tells; read it the user's way for now.
      try {
        amount = platform::CDbl(platform::Variant(number));
      } catch (const platform::HostError&) {
        return false;
      }
      return std::isfinite(amount);
    }
  }
  // The grouping mark goes; what is written back is read again the same way.
  const char group = code == qafCommaDecimal ? '.' : ',';
  const char decimal = code == qafCommaDecimal ? ',' : '.';
  std::string digits = number;
  if (Contains(digits, group)) {
    std::erase(digits, group);
    text = digits;
  }
  if (std::count(digits.begin(), digits.end(), decimal) > 1) return false;
  std::replace(digits.begin(), digits.end(), decimal, '.');
  std::optional<double> value = WholeNumber(digits);
  if (!value) return false;
  amount = *value;
  return true;
}

namespace {

class QIFReading {
 public:
  QIFReading(std::string_view text, QIFFormatQuestions& questions) : text_(text), questions_(questions) {}

  ImportedStatement Read() {
    // A NUL never stands in a text file; its presence means a binary or UTF-16 file.
    if (Contains(text_, '\0')) RaiseUser(kNotQIF);
    size_t position = 0;
    std::string_view first_line = sQIFReadLine(text_, position);
    if (!platform::StartsWithIgnoringCase(first_line, "!Type:")) RaiseUser(kNotQIF);
    statement_.enType = platform::EqualsIgnoringCase(first_line, "!Type:CCard") ? atCreditCard : atBanking;
    statement_.bQIF = true;
    // Every stored record but perhaps the last ends with a "^".
    statement_.colTransactions.reserve(std::count(text_.begin(), text_.end(), '^') + 1);

    long line_number = 1;
    long last_field_line = 1;  // where a record that the end of the text closes ends
    while (position < text_.size()) {
      std::string_view line = sQIFReadLine(text_, position);
      ++line_number;
      if (line.empty()) continue;
      const char field = line.front();
      ReadField(field, line.substr(1), line_number);
      if (field == '^') {
        if (has_amount_) Store(line_number);
        // A record without an amount leaves nothing behind for the next one.
        StartTransaction();
      } else if (HoldsField(line)) {
        last_field_line = line_number;
      }
    }
    // Many programs write no "^" after the last record: the end of the text ends it.
    if (has_amount_) Store(last_field_line);

    if (!pending_dates_.empty()) Confirm(true);
    if (!pending_amounts_.empty()) Confirm(false);

    std::reverse(statement_.colTransactions.begin(), statement_.colTransactions.end());
    for (const ImportedTransaction& t : statement_.colTransactions) {
      if (t.lDate <= 0) continue;
      if (statement_.lDateStart == 0 || statement_.lDateStart > t.lDate) statement_.lDateStart = t.lDate;
      if (statement_.lDateEnd == 0 || statement_.lDateEnd < t.lDate) statement_.lDateEnd = t.lDate;
    }
    statement_.lFirstTrnDate = statement_.lDateStart;
    return std::move(statement_);
  }

 private:
  void ReadField(char field, std::string_view value, long line_number) {
    switch (field) {
      case 'D':
        // A second date or amount means a "^" is missing: the next record would take this one's place.
        if (has_date_) RaiseSecond("date", value, line_number);
        current_.lDate = lQIFParseDate(value, date_code_);
        if (current_.lDate == 0) {
          RaiseUser("Invalid date '" + sQuoted(value) + "' in line " + std::to_string(line_number));
        }
        current_.sQIFDate = value;
        has_date_ = true;
        if (!pending_dates_.empty() && (date_code_ == qdfAmerican || date_code_ == qdfEuropean)) QIFReparseDates();
        break;
      case 'T': {
        if (has_amount_) RaiseSecond("amount", value, line_number);
        std::string amount_text(value);
        double amount = 0;
        if (!bQIFParseAmount(amount_text, amount, amount_code_)) {
          RaiseUser("Invalid amount '" + sQuoted(value) + "' in line " + std::to_string(line_number));
        }
        current_.dAmount = amount;
        current_.sQIFAmount = amount_text;
        if (!pending_amounts_.empty() && amount_code_ != qafUndecided) QIFReparseAmounts();
        has_amount_ = true;
        break;
      }
      case 'P':
        CheckCellText(value, line_number);
        current_.sName = sCollapseSpaces(value);
        AddToDescription(current_.sName, line_number);
        break;
      case 'M':
        CheckCellText(value, line_number);
        current_.sMemo = sCollapseSpaces(value);
        AddToDescription(current_.sMemo, line_number);
        break;
      case 'C':
        if (value.empty()) current_.enType = ttUncleared;
        break;
      case 'L':
        current_.sCategory = value.substr(0, value.find(':'));
        CheckCellText(current_.sCategory, line_number);
        break;
      default: break;  // split lines, addresses, check numbers and the like are not read
    }
  }

  [[noreturn]] static void RaiseSecond(const char* what, std::string_view value, long line_number) {
    RaiseUser(std::string("Second ") + what + " '" + sQuoted(value) + "' in one transaction in line " +
              std::to_string(line_number));
  }

  // Blanks and control characters after the last field (an old program's end-of-file
  // mark) hold no field.
  static bool HoldsField(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
  }

  // What the book writes into one cell must fit it; a longer text would be cut or refused
  // only when the rows are written, after other changes.
  static void CheckCellText(std::string_view text, long line_number) {
    if (CellTextLength(text) > kMaxCellTextLength) RaiseTooLong(line_number);
  }
  [[noreturn]] static void RaiseTooLong(long line_number) {
    RaiseUser("The text in line " + std::to_string(line_number) +
              " is longer than a cell can hold (32,767 characters).");
  }

  void AddToDescription(const std::string& value, long line_number) {
    // Counted as it grows: a record of many short lines must not be measured again whole.
    const size_t length = CellTextLength(value);
    if (current_.sDescription.empty()) {
      current_.sDescription = value;
      description_length_ = length;
    } else {
      current_.sDescription += " " + value;
      description_length_ += 1 + length;
    }
    if (description_length_ > kMaxCellTextLength) RaiseTooLong(line_number);
  }

  void Store(long line_number) {
    if (!has_date_) RaiseUser("Missing date in the transaction that ends in line " + std::to_string(line_number));
    size_t index = statement_.colTransactions.size();
    int day = 0, month = 0;
    DayAndMonth(current_.lDate, &day, &month);
    if (date_code_ == qdfUndecided && day != month) pending_dates_.push_back(index);
    if (amount_code_ == qafUndecided && (Contains(current_.sQIFAmount, ',') || Contains(current_.sQIFAmount, '.'))) {
      pending_amounts_.push_back(index);
    }
    statement_.colTransactions.push_back(std::move(current_));
    StartTransaction();
  }

  void StartTransaction() {
    current_ = ImportedTransaction();
    current_.enType = ttBankStatement;
    description_length_ = 0;
    has_amount_ = false;
    has_date_ = false;
  }

  // The listed dates were all read day first; the first one that reads the same under the
  // decided order shows that the provisional reading was right for the rest.
  void QIFReparseDates() {
    for (size_t index : pending_dates_) {
      ImportedTransaction& t = statement_.colTransactions[index];
      int day = 0, month = 0;
      DayAndMonth(t.lDate, &day, &month);
      if (day == month) continue;
      long code = date_code_;
      long date = lQIFParseDate(t.sQIFDate, code);
      if (date == t.lDate && date != 0) break;
      t.lDate = date;
    }
    pending_dates_.clear();
  }

  void QIFReparseAmounts() {
    for (size_t index : pending_amounts_) {
      ImportedTransaction& t = statement_.colTransactions[index];
      long code = amount_code_;
      if (!bQIFParseAmount(t.sQIFAmount, t.dAmount, code)) RaiseUser("Invalid amount: " + sQuoted(t.sQIFAmount));
    }
    pending_amounts_.clear();
  }

  void Confirm(bool dates) {
    const ImportedTransaction& sample =
        statement_.colTransactions[dates ? pending_dates_.front() : pending_amounts_.front()];
    const auto reread = [&](long answer) {
      if (dates) {
        date_code_ = answer == qdfAmerican ? qdfAmerican : qdfEuropean;
        QIFReparseDates();
      } else {
        amount_code_ = answer == qafPeriodDecimal ? qafPeriodDecimal : qafCommaDecimal;
        QIFReparseAmounts();
      }
    };
    if (!questions_.bConfirmDate(dates, sample, reread)) throw AccountsError(glHANDLED_ERROR, "");
  }

  std::string_view text_;
  QIFFormatQuestions& questions_;
  ImportedStatement statement_;
  ImportedTransaction current_;
  bool has_amount_ = false;
  bool has_date_ = false;
  size_t description_length_ = 0;
  long date_code_ = qdfUndecided;
  long amount_code_ = qafUndecided;
  std::vector<size_t> pending_dates_;
  std::vector<size_t> pending_amounts_;
};

}  // namespace

ImportedStatement ReadQIFStatement(std::string_view text, QIFFormatQuestions& questions) {
  return QIFReading(text, questions).Read();
}

}  // namespace velmora
