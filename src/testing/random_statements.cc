/*
 * Builds random bank statement files for the property test and keeps them by name. Choose draws
 * every decision through a PickFunction and asks Maker for one file: one or two OFX statements,
 * one QIF statement, or a malformed file. It names the file after the digest of its bytes and
 * writes it into the folder, and Malformed and Listing then answer from the files_ map. Maker
 * reads the book's month range when it is built, and Choose reads the book's accounts for each new
 * file, so the same picks on the same book give the same bytes. FillImportDialog answers the
 * import's account-matching dialog and its new-account dialog from the same picks.
 */
#include "testing/random_statements.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "book/accounts_sheet.h"
#include "book/time_range.h"
#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/types.h"
#include "platform/forms/controls.h"
#include "platform/values/conversions.h"

namespace velmora {

namespace {

// What a statement says about its account.
struct Identity {
  // Written as the OFX ACCTID; for a book account it is that account's sNumber.
  std::string number;
  // Written as BANKID; it stays empty for a credit card, whose OFX account block has no BANKID.
  std::string bank;
  // Either atBanking or atCreditCard; it chooses between the bank and the card message blocks in
  // OFX and the !Type line in QIF.
  long type = atBanking;
};

struct Transaction {
  // A whole-day date serial, as Date returns it.
  long date = 0;
  long cents = 0;  // the amount in cents, so that every amount written has exact cents
  // Written as the FITID in OFX; QIF never writes it.
  std::string id;
  // When empty, SGML OFX writes no NAME and QIF writes no P line.
  std::string payee;
  // When empty, neither a MEMO element nor an M line is written.
  std::string memo;
};

// One account's statement: its transactions, plus the period and ledger balance written around
// them.
struct Statement {
  Identity account;
  // start and end cover the book's range, widened to every transaction's date (see MakeStatement).
  long start = 0;
  long end = 0;
  long balance = 0;  // cents
  std::vector<Transaction> transactions;
};

// Texts a bank writes as payees and memos, among them ones a sheet would take for a
// formula, a number, a date, a truth value or an error if it were typed, quotes, markup
// characters and letters beyond ASCII (written here in UTF-8).
const char* const kTexts[] = {"Tesco Stores",
                              "=SUM(A1:A9)",
                              "+44 20 7946 0000",
                              "-5 refund",
                              "@home",
                              "\"Quoted\" Ltd",
                              "O'Brien & Sons",
                              "Caf\u00e9 Zo\u00eb",
                              "\u00a3 transfer",
                              "  spaced   out ",
                              "<b>bold</b>",
                              "1/2/2026",
                              "12.50",
                              "TRUE",
                              "#N/A",
                              "M\u00fcller GmbH",
                              "'quoted",
                              "Rent",
                              "Salary",
                              "x"};
// Numbers for made-up accounts, with spaces, a leading formula sign, letters beyond ASCII and a
// long run of digits.
const char* const kNumbers[] = {"12345678", "0042-77",       "GB29 NWBK 6016 1331",
                                "=9",       "M\u00fcller-1", "4111111111111111"};
// BANKID values for made-up bank accounts, an empty one among them.
const char* const kBanks[] = {"11", "400515", "", "NWBK"};
// QIF L categories, among them a bracketed transfer, a subcategory and one that a sheet would read
// as a formula.
const char* const kCategories[] = {"Food", "Food:Groceries", "[Transfer]", "Car", "=Bad"};

// Date serial of a calendar day, cast to the whole days used throughout this file.
long Date(int year, int month, int day) { return static_cast<long>(platform::DateSerial(year, month, day)); }

void YearMonthDay(long date, int& year, int& month, int& day) {
  platform::SplitDateSerial(static_cast<double>(date), &year, &month, &day);
}

// Compact OFX day, for example 7 March 2026 gives "20260307".
std::string Ymd(long date) {
  int y = 0, m = 0, d = 0;
  YearMonthDay(date, y, m, d);
  return fmt::format("{:04}{:02}{:02}", y, m, d);
}

// Point and two decimals, with the sign in front: -1205 gives "-12.05" and 5 gives "0.05".
std::string Amount(long cents) {
  const long whole = std::labs(cents);
  return fmt::format("{}{}.{:02}", cents < 0 ? "-" : "", whole / 100, whole % 100);
}

// The book's accounts that a statement can name, and its time range as days (the current
// month when it has none), as the command will find them.
std::vector<Identity> BookAccounts() {
  // Only banking and credit-card accounts can be named by a statement; an unreadable account list
  // gives none, so Account then always makes one up.
  std::vector<Identity> out;
  CollectionPtr<CAccount> accounts;
  if (!bACReadAccounts(accounts) || !accounts) return out;
  for (const auto& account : *accounts) {
    if (account->enType == atBanking || account->enType == atCreditCard) {
      out.push_back({account->sNumber, account->sBankID, account->enType});
    }
  }
  return out;
}

void BookDays(long& first, long& last) {
  long first_month = -1, last_month = -1;
  bool current_month = true;
  bGEReadPeriods(first_month, last_month, current_month);
  // Months are counted as year * 12 + month - 1; when the book gives no range, January 2026 is
  // used.
  if (first_month < 0 || last_month < 0) first_month = last_month = 2026 * 12;
  first = Date(static_cast<int>(first_month / 12), static_cast<int>(first_month % 12) + 1, 1);
  // Day 0 of the following month, which DateSerial rolls back to the month's last day: months
  // 24312 to 24313 give 1 January to 28 February 2026.
  last = Date(static_cast<int>(last_month / 12), static_cast<int>(last_month % 12) + 2, 0);
}

// UTF-8 letters of Latin-1 as the single bytes of Windows-1252, as most banks write them.
std::string ToWindows1252(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only two-byte sequences led by C2 or C3 collapse to one byte: é, C3 A9, becomes C0 | 29 =
    // E9. Any other byte, including longer sequences and a lone lead byte at the end, is copied
    // unchanged.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      out += static_cast<char>((c == 0xC3 ? 0xC0 : 0x80) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      out += text[i];
    }
  }
  return out;
}

// Only ampersand and the two angle brackets are replaced; quotes and apostrophes stay as they are
// in element text.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// Turns picks into one file's text. It holds pick_ by reference, so the PickFunction passed in
// must outlive it, and it reads the book's range only once, when built. Every choice goes through
// Pick in a fixed order, which lets a replayed sequence of picks rebuild the same bytes.
class Maker {
 public:
  Maker(const PickFunction& pick) : pick_(pick) { BookDays(first_, last_); }

  // A choice among one or none is no choice: 0 comes back without calling pick_, so no recorded
  // pick is used up.
  int Pick(int n) { return n <= 1 ? 0 : pick_(n); }
  template <typename T, size_t N>
  const char* From(const T (&list)[N]) {
    return list[Pick(static_cast<int>(N))];
  }

  // A day mostly inside the time range, sometimes up to two months outside it.
  long Day(bool small_days) {
    if (small_days) {
      // Days up to 12 leave a numeric QIF date open between day first and month first.
      int y = 0, m = 0, d = 0;
      YearMonthDay(first_ + Pick(static_cast<int>(last_ - first_ + 1)), y, m, d);
      // A month drawn from inside the range, with its day redrawn as 1..12.
      return Date(y, m, 1 + Pick(12));
    }
    // Six days in eight fall inside the range; case 0 gives 1..60 days before first_, case 1 gives
    // 1..60 days after last_.
    switch (Pick(8)) {
      case 0: return first_ - 1 - Pick(60);
      case 1: return last_ + 1 + Pick(60);
      default: return first_ + Pick(static_cast<int>(last_ - first_ + 1));
    }
  }

  long Cents() {
    // One amount in four has up to 4999 whole units and the rest under 200; whole 12 with
    // Pick(100) giving 5 makes 1205.
    const long whole = Pick(4) == 0 ? Pick(5000) : Pick(200);
    const long cents = whole * 100 + Pick(100);
    // Two in three come out negative, so 1205 becomes -1205 and is written "-12.05".
    return Pick(3) == 0 ? cents : -cents;
  }

  Identity Account(const std::vector<Identity>& book) {
    // When the book has accounts, two picks in three reuse one of them; otherwise an account is
    // made up, a credit card one time in four, and a bank account also gets a BANKID.
    if (!book.empty() && Pick(3) != 0) return book[static_cast<size_t>(Pick(static_cast<int>(book.size())))];
    Identity id;
    id.number = From(kNumbers);
    id.type = Pick(4) == 0 ? atCreditCard : atBanking;
    if (id.type == atBanking) id.bank = From(kBanks);
    return id;
  }

  Statement MakeStatement(const Identity& account, bool small_days) {
    Statement st;
    st.account = account;
    // 0 to 5 transactions; a statement with none still gets a period and a balance.
    const int count = Pick(6);
    long sum = 0;
    for (int i = 0; i < count; ++i) {
      Transaction t;
      t.date = Day(small_days);
      t.cents = Cents();
      // One id in four is T0..T19, so ids can repeat within a file and across files. The others
      // join the day, the index and a number, for example "20260307-2-418".
      t.id = Pick(4) == 0 ? fmt::format("T{}", Pick(20)) : fmt::format("{}-{}-{}", Ymd(t.date), i, Pick(1000));
      // A payee is left out one time in eight; a memo is added half the time.
      t.payee = Pick(8) == 0 ? "" : From(kTexts);
      if (Pick(2) == 0) t.memo = From(kTexts);
      sum += t.cents;
      st.transactions.push_back(t);
    }
    // The period is never narrower than the book's range, and it grows to take in the dates Day
    // put outside it.
    st.start = first_;
    st.end = last_;
    for (const Transaction& t : st.transactions) {
      st.start = std::min(st.start, t.date);
      st.end = std::max(st.end, t.date);
    }
    // Mostly an opening balance plus the transactions; now and then a balance that does
    // not agree with the sheet.
    st.balance = Pick(4) == 0 ? Cents() : sum + Pick(100000);
    return st;
  }

  // OFX 1.x (SGML, elements not closed, Windows-1252) or OFX 2.x (XML, UTF-8).
  std::string Ofx(const std::vector<Statement>& statements, bool xml) {
    std::string out;
    if (xml) {
      // A UTF-8 byte order mark half the time.
      if (Pick(2) == 0) out += "\xEF\xBB\xBF";
      out +=
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
          "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n";
    } else {
      // The SGML header is a set of colon-separated lines with a blank line before the body.
      out +=
          "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
          "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n";
    }
    // A value element: closed in XML, left open in SGML.
    auto value = [&](const std::string& tag, const std::string& text) {
      std::string v = Escaped(text);
      // Escaping comes first and the 1252 conversion last, so the entities stay ASCII and only
      // letters beyond ASCII change.
      if (!xml) v = ToWindows1252(v);
      return "<" + tag + ">" + v + (xml ? "</" + tag + ">" : std::string()) + "\n";
    };
    auto status = [&] { return "<STATUS>" + value("CODE", "0") + value("SEVERITY", "INFO") + "</STATUS>\n"; };
    // The signon block is fixed, with status 0 INFO and a constant server time, so these bytes
    // never vary between runs.
    out += "<OFX>\n<SIGNONMSGSRSV1><SONRS>" + status() + value("DTSERVER", "20260115120000") +
           value("LANGUAGE", "ENG") + "</SONRS></SIGNONMSGSRSV1>\n";
    for (const Statement& st : statements) {
      const bool card = st.account.type == atCreditCard;
      // A card statement uses the CC wrappers and an account block without BANKID; a bank
      // statement uses STMTRS and an account block with BANKID and ACCTTYPE.
      out += card ? "<CREDITCARDMSGSRSV1><CCSTMTTRNRS>" : "<BANKMSGSRSV1><STMTTRNRS>";
      out += value("TRNUID", "1") + status();
      out += card ? "<CCSTMTRS>" : "<STMTRS>";
      out += value("CURDEF", "GBP");
      if (card) {
        out += "<CCACCTFROM>" + value("ACCTID", st.account.number) + "</CCACCTFROM>\n";
      } else {
        out += "<BANKACCTFROM>" + value("BANKID", st.account.bank) + value("ACCTID", st.account.number) +
               value("ACCTTYPE", "CHECKING") + "</BANKACCTFROM>\n";
      }
      // DTEND carries a time and a bracketed zone, while DTSTART is the bare day.
      out += "<BANKTRANLIST>" + value("DTSTART", Ymd(st.start)) + value("DTEND", Ymd(st.end) + "235959[0:GMT]");
      for (const Transaction& t : st.transactions) {
        // Now and then a bank leaves a FITID empty, which only XML can say: in SGML an
        // empty element is refused.
        out += "<STMTTRN>" + value("TRNTYPE", t.cents < 0 ? "DEBIT" : "CREDIT") +
               value("DTPOSTED", Ymd(t.date) + (Pick(2) == 0 ? "120000" : "")) + value("TRNAMT", Amount(t.cents)) +
               value("FITID", xml && t.id == "T0" ? "" : t.id);
        // An SGML element without a value cannot be told from one that encloses others.
        if (xml || !t.payee.empty()) out += value("NAME", t.payee);
        // A memo is written in either form only when there is one.
        if (!t.memo.empty()) out += value("MEMO", t.memo);
        out += "</STMTTRN>\n";
      }
      // LEDGERBAL is dated at the period's end and carries the balance that MakeStatement chose.
      out += "</BANKTRANLIST>\n<LEDGERBAL>" + value("BALAMT", Amount(st.balance)) + value("DTASOF", Ymd(st.end)) +
             "</LEDGERBAL>\n";
      out += card ? "</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>\n" : "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\n";
    }
    out += "</OFX>\n";
    return out;
  }

  std::string QifDate(long date, int style) {
    int y = 0, m = 0, d = 0;
    YearMonthDay(date, y, m, d);
    // For 7 March 2026 the styles give 0 "03/07/2026", 1 "07/03/2026", 2 "2026-03-07", 3 "7.3.26"
    // and 4 "3/7/26"; with small days, styles 0, 1 and 4 cannot be told apart.
    switch (style) {
      case 0: return fmt::format("{:02}/{:02}/{:04}", m, d, y);
      case 1: return fmt::format("{:02}/{:02}/{:04}", d, m, y);
      case 2: return fmt::format("{:04}-{:02}-{:02}", y, m, d);
      case 3: return fmt::format("{}.{}.{:02}", d, m, y % 100);
      default: return fmt::format("{}/{}/{:02}", m, d, y % 100);
    }
  }

  // style 0 "1234.56", 1 "1,234.56", 2 "1234,56", 3 "1.234,56", 4 "1,250" (which leaves
  // the decimal mark open) or whole amounts.
  std::string QifAmount(long cents, int style) {
    const long abs_cents = std::labs(cents);
    const long whole = abs_cents / 100;
    const std::string sign = cents < 0 ? "-" : "";
    auto grouped = [&](char mark) {
      // Cents keeps whole amounts below 5000, so one mark is enough: 1234 with a comma gives
      // "1,234".
      return whole >= 1000 ? fmt::format("{}{}{:03}", whole / 1000, mark, whole % 1000) : std::to_string(whole);
    };
    // For -123456 cents the styles give 0 "-1234.56", 1 "-1,234.56", 2 "-1234,56" and 3
    // "-1.234,56".
    switch (style) {
      case 0: return sign + fmt::format("{}.{:02}", whole, abs_cents % 100);
      case 1: return sign + grouped(',') + fmt::format(".{:02}", abs_cents % 100);
      case 2: return sign + fmt::format("{},{:02}", whole, abs_cents % 100);
      case 3: return sign + grouped('.') + fmt::format(",{:02}", abs_cents % 100);
      default: {
        // For -123456 cents, thousands is 2 and rest is 580, so the result is either "-1234" or
        // "-2,580".
        const long thousands = 1 + whole % 9;
        const long rest = 1 + abs_cents % 999;
        return sign + (Pick(2) == 0 ? std::to_string(whole) : fmt::format("{},{:03}", thousands, rest));
      }
    }
  }

  std::string Qif(const Statement& st, bool utf8) {
    // One kind of line end, CRLF or LF, for the whole file.
    const std::string eol = Pick(2) == 0 ? "\r\n" : "\n";
    std::string out = utf8 ? "\xEF\xBB\xBF" : "";
    // A bank header is written in lower case one time in four; a card header never is.
    out += (st.account.type == atCreditCard ? "!Type:CCard" : Pick(4) == 0 ? "!type:Bank" : "!Type:Bank") + eol;
    // One date style and one amount style serve every transaction in the file.
    const int date_style = Pick(5);
    const int amount_style = Pick(5);
    for (const Transaction& t : st.transactions) {
      out += "D" + QifDate(t.date, date_style) + eol;
      out += "T" + QifAmount(t.cents, amount_style) + eol;
      if (!t.payee.empty()) out += "P" + t.payee + eol;
      if (!t.memo.empty()) out += "M" + t.memo + eol;
      switch (Pick(4)) {
        case 0: out += "C*" + eol; break;
        case 1: out += "C" + eol; break;  // not cleared yet
        case 2: out += "CX" + eol; break;
        default: break;
      }
      // An L category line for one transaction in three.
      if (Pick(3) == 0) out += std::string("L") + From(kCategories) + eol;
      // A caret closes each transaction record.
      out += "^" + eol;
    }
    // The byte order mark is added only for UTF-8, so the conversion never meets it.
    return utf8 ? out : ToWindows1252(out);
  }

  // A well-formed file, or (malformed) one the command must refuse.
  std::string File(const std::vector<Identity>& book, bool& malformed, std::string& extension) {
    malformed = false;
    // kind 0..3 gives SGML OFX, 4..5 XML OFX, 6..9 QIF and 10..11 a malformed file: half the files
    // are OFX, a third are QIF and a sixth are malformed.
    const int kind = Pick(12);
    // Small days apply only to the first statement; a second statement is always made without
    // them.
    const bool small_days = Pick(3) == 0;
    std::vector<Statement> statements = {MakeStatement(Account(book), small_days)};
    if (kind <= 5) {
      // Now and then a second statement, of another account or of the same one.
      if (Pick(6) == 0)
        statements.push_back(MakeStatement(Pick(2) == 0 ? statements[0].account : Account(book), false));
      extension = ".ofx";
      return Ofx(statements, kind >= 4);
    }
    if (kind <= 9) {
      extension = Pick(6) == 0 ? ".ofx" : ".qif";  // a QIF file is known by its first line too
      // One QIF file in five is UTF-8 with a byte order mark; the rest are Windows-1252.
      return Qif(statements[0], Pick(5) == 0);
    }
    malformed = true;
    extension = ".ofx";
    switch (Pick(7)) {
      case 0:
      case 1: {
        // Cut off anywhere inside the document.
        std::string text = Ofx(statements, Pick(2) == 0);
        // The cut falls anywhere from just after the opening OFX tag to just before the closing
        // one, so the header and opening tag always survive and the closing tag never does.
        const size_t begin = text.find("<OFX>") + 5;
        const size_t end = text.rfind("</OFX>");
        return text.substr(0, begin + static_cast<size_t>(Pick(static_cast<int>(end - begin))));
      }
      case 2: {
        std::string text = Ofx(statements, false);
        // Only the body's opening tag changes; the header still announces OFX.
        text.replace(text.find("<OFX>"), 5, "<OFC>");
        return text;
      }
      case 3: {
        std::string text = Ofx(statements, Pick(2) == 0);
        const size_t at = text.find("<BALAMT>");
        // The balance amount gets a leading "1," while the rest of the document stays well-formed.
        text.replace(at, 8, "<BALAMT>1,");  // grouping marks are no OFX amount
        return text;
      }
      // A QIF file whose header is misspelt.
      case 4: extension = ".qif"; return "!Typ:Bank\nD01/02/2026\nT1.00\n^\n";
      // A well-formed QIF statement followed by a transaction whose date is text, for example
      // "Rentsoon".
      case 5: extension = ".qif"; return Qif(statements[0], false) + "D" + From(kTexts) + "soon\nT1.00\n^\n";
      default:
        // The seventh case: an empty file or an HTML page, under either extension.
        extension = Pick(2) == 0 ? ".qif" : ".ofx";
        return Pick(2) == 0 ? "" : "<html><body>Session expired</body></html>\n";
    }
  }

 private:
  const PickFunction& pick_;
  // The book's range in days from BookDays: first_ is its first day and last_ its last.
  long first_ = 0;
  long last_ = 0;
};

// The FNV-1a digest of the text, for a file name that changes with its content.
std::string Digest(const std::string& text) {
  // Each byte is xored in and then multiplied, wrapping at 32 bits; the result is printed as eight
  // lower-case hex digits.
  uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return fmt::format("{:08x}", hash);
}

}  // namespace

std::string RandomStatements::Choose(const PickFunction& pick) {
  // One load in five takes a file loaded (or offered) before: its transactions are then
  // on the sheets already, or its refusal is met again.
  const bool again = reach_back_ ? pick(2) == 0 : pick(5) == 0;
  // Only files made before BeginStep can be chosen again, so a replay of the step sees the same
  // candidates; the pick for again is drawn even when there are none.
  if (again && available_ > 0) return order_[static_cast<size_t>(pick(static_cast<int>(available_)))];
  // A new file: the book's accounts are read now, so the bytes depend on the book as it stands.
  Maker maker(pick);
  bool malformed = false;
  std::string extension;
  const std::string text = maker.File(BookAccounts(), malformed, extension);
  const std::string name = "s" + Digest(text) + extension;
  // A name already known keeps its first place in order_ and its first record; the file is written
  // again either way.
  if (files_.emplace(name, File{text, malformed}).second) order_.push_back(name);
  // Binary mode, so CRLF line ends and 1252 bytes reach the file exactly as made.
  std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
  return name;
}

bool RandomStatements::Malformed(const std::string& name) const {
  auto found = files_.find(name);
  // A name never made counts as well-formed.
  return found != files_.end() && found->second.malformed;
}

std::vector<std::string> RandomStatements::Listing(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  std::vector<std::string> listed;
  for (const std::string& name : names) {
    // Each name is listed once, in the order first asked for; names never made are skipped.
    if (std::find(listed.begin(), listed.end(), name) != listed.end()) continue;
    listed.push_back(name);
    auto found = files_.find(name);
    if (found == files_.end()) continue;
    // A header line such as "--- name (96 bytes, malformed)" comes before the file's lines.
    out.push_back(fmt::format("--- {} ({} bytes{})", name, found->second.text.size(),
                              found->second.malformed ? ", malformed" : ""));
    std::string line;
    for (char c : found->second.text) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else if (u < 32 || u > 126) {
        line += fmt::format("\\x{:02X}", u);
      } else {
        line += c;
      }
    }
    // A last line with no newline, as a cut-off file may have, is still kept.
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

bool FillImportDialog(platform::Form& form, std::vector<platform::UserAction>& actions, const PickFunction& pick) {
  using platform::UserAction;
  // A control counts only when it exists and is both enabled and visible.
  auto usable = [&](const char* name) {
    platform::Control* control = form.FindControl(name);
    return control != nullptr && control->EffectivelyEnabled() && control->EffectivelyVisible();
  };
  if (form.Name() == "FAccountMatch") {
    // way 0 cancels, 1 closes, 5..7 picks an existing account, 8..9 ignores the statement and 2..4
    // makes a new account; an option that cannot be used falls back to a new account.
    const int way = pick(10);
    if (way == 0) {
      actions.push_back(UserAction::Click("cmdCancel"));
      return true;
    }
    if (way == 1) {
      actions.push_back(UserAction::Close());
      return true;
    }
    auto* list = dynamic_cast<platform::ListControl*>(form.FindControl("cmbAccName"));
    if (way >= 5 && way <= 7 && usable("optExisting") && list != nullptr && list->ListCount() > 0) {
      actions.push_back(UserAction::Click("optExisting"));
      // The account index is picked only on this branch, after way.
      actions.push_back(UserAction::SelectIndex("cmbAccName", pick(list->ListCount())));
    } else if (way >= 8 && usable("optIgnore")) {
      actions.push_back(UserAction::Click("optIgnore"));
    } else {
      actions.push_back(UserAction::Click("optNew"));
    }
    // Checked one time in three and explicitly unchecked otherwise, whenever the box is usable.
    if (usable("chkChangeSign")) actions.push_back(UserAction::Check("chkChangeSign", pick(3) == 0));
    actions.push_back(UserAction::Click("cmdOK"));
    return true;
  }
  // Only the account dialog's add form is answered here; the same form under any other caption
  // goes back to the caller.
  if (form.Name() == "FAccountEdit" && form.Caption() == "Add New Account") {
    if (pick(8) == 0) {
      actions.push_back(UserAction::Click("cmdCancel"));
      return true;
    }
    static const char* const kNames[] = {"Current", "Card", "Joint \u00a3", "=Savings", "+Bonus",
                                         "O'Brien", "",     "Food"};
    // The names include ones a sheet would read as a formula or a signed value, an apostrophe, a
    // pound sign, a category's name and an empty one.
    actions.push_back(UserAction::SetText("txtName", kNames[pick(static_cast<int>(std::size(kNames)))]));
    // Leaving the name box proposes the data sheet's name from it; now and then the user
    // writes one of their own.
    static const char* const kSheets[] = {"Bank", "Card 2", "Sheet1", "'x"};
    if (pick(4) == 0) {
      actions.push_back(UserAction::SetText("txtRelSheet", kSheets[pick(static_cast<int>(std::size(kSheets)))]));
    } else {
      // Otherwise the sheet box is only clicked, leaving whatever sheet name was proposed.
      actions.push_back(UserAction::Click("txtRelSheet"));
    }
    auto* types = dynamic_cast<platform::ListControl*>(form.FindControl("cboType"));
    // The type is changed one time in four, and only when the list has items and is usable;
    // pick(4) is drawn only then.
    if (types != nullptr && types->ListCount() > 0 && usable("cboType") && pick(4) == 0) {
      actions.push_back(UserAction::SelectIndex("cboType", pick(types->ListCount())));
    }
    actions.push_back(UserAction::Click("cmdOK"));
    return true;
  }
  // Any other form gets no actions here and is left to the caller.
  return false;
}

}  // namespace velmora
