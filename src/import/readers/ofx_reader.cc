#include "import/readers/ofx_reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/transaction_compare.h"
#include "foundation/utilities.h"
#include "import/readers/statement_text.h"
#include "platform/values/text.h"

namespace velmora {

namespace {

constexpr long kErrObjectNotSet = 91;  // the run time's "Object variable not set"

constexpr const char* kNotOFX =
    "This file does not appear to be a bank statement in the Microsoft Money (.OFX) format.";
constexpr const char* kReadError = "Error in reading the OFX file";

[[noreturn]] void RaiseReadError(std::string reason) {
  while (reason.size() > 1 && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.')) {
    reason.pop_back();
  }
  std::string message = kReadError;
  if (!reason.empty()) message += "\r\n(" + reason + ")";
  throw AccountsError(glUSER_ERROR, message);
}

// The XPath string value of an element: all its descendant text, in document order.
// Walked without recursion, since a crafted file may nest elements without end. The
// document keeps an element's leading text as the element's own value (one node fewer
// per value element), which comes before anything in its children.
void AppendStringValue(pugi::xml_node node, std::string& out) {
  out += node.value();
  pugi::xml_node current = node.first_child();
  while (current) {
    if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) out += current.value();
    if (current.type() == pugi::node_element) out += current.value();
    if (current.type() == pugi::node_element && current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (!current.next_sibling()) {
      current = current.parent();
      if (current == node) return;
    }
    current = current.next_sibling();
  }
}

std::string StringValue(pugi::xml_node node) {
  std::string out;
  AppendStringValue(node, out);
  return out;
}

// What the book writes into one cell must fit it; a longer text would be cut or refused
// only when the rows are written, after other changes.
void CheckCellText(const std::string& text, std::string_view what) {
  if (CellTextLength(text) > kMaxCellTextLength) {
    throw AccountsError(glUSER_ERROR, std::string(what) + " is longer than a cell can hold (32,767 characters).");
  }
}

// A child path compiled once and evaluated against many context elements; its value is
// the string value of the first node it selects in document order.
class Path {
 public:
  explicit Path(const char* path)
      : path_(path),
        query_(path),
        child_name_(std::string_view(path).find_first_of("/:|()[]@*") == std::string_view::npos) {}

  pugi::xml_node First(pugi::xml_node context) const {
    // A bare element name selects the first child element of that name: found directly,
    // it costs no query run for each of a statement's transactions.
    if (child_name_) return context.child(path_);
    return query_.evaluate_node(context).node();
  }

  std::string Required(pugi::xml_node context, const char* owner) const {
    pugi::xml_node node = First(context);
    if (!node) {
      throw AccountsError(kErrObjectNotSet, std::string("Element ") + path_ + " missing in " + owner);
    }
    return StringValue(node);
  }

  // A required value the book keeps in a cell.
  std::string RequiredCellText(pugi::xml_node context, const char* owner) const {
    std::string value = Required(context, owner);
    CheckCellText(value, std::string("The text of the element ") + path_);
    return value;
  }

  pugi::xpath_node_set All(pugi::xml_node context) const {
    pugi::xpath_node_set nodes = query_.evaluate_node_set(context);
    nodes.sort();
    return nodes;
  }

 private:
  const char* path_;
  pugi::xpath_query query_;
  bool child_name_;
};

// The 1-based line of `offset`; a line ends at LF, CR LF or CR.
long LineAt(std::string_view text, size_t offset) {
  long line = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

// A character the SGML conversion takes for layout (blanks, line ends, other control
// characters) where it ends a value.
bool IsLayout(char c) { return static_cast<unsigned char>(c) <= 32; }

// What lies between one tag and the next: where that tag begins (npos when none follows)
// and where the value before it ends, after its last character that is no layout.
struct Content {
  size_t tag;
  size_t value_end;
};

// Markup that may stand inside a value and is no tag: a comment, which adds nothing to the
// value, and a CDATA section, whose characters are all the value's, "<" and ">" included.
struct ValueMarkup {
  std::string_view begin;
  std::string_view end;
  bool text;
  const char* what;  // as a message names it
};
constexpr ValueMarkup kValueMarkup[] = {{"<!--", "-->", false, "comment"},
                                        {"<![CDATA[", "]]>", true, "CDATA section"}};

// The content of `in` from `from` on. Comments and CDATA sections are stepped over, so
// that a value written as one, or split by a comment, is closed where the value ends. One
// left unterminated swallows the rest of the file, so it is refused naming where it
// begins: taken for a tag, it would read as an empty element, or the parser would refuse
// it with a reason that gives no place.
Content NextContent(std::string_view in, size_t from) {
  size_t value_end = from;
  for (size_t at = from;;) {
    const size_t open = in.find('<', at);
    for (size_t end = open == std::string_view::npos ? in.size() : open; end > at; --end) {
      if (!IsLayout(in[end - 1])) {
        value_end = end;
        break;
      }
    }
    if (open == std::string_view::npos) return {open, value_end};
    const std::string_view rest = in.substr(open);
    const ValueMarkup* markup = std::find_if(std::begin(kValueMarkup), std::end(kValueMarkup),
                                             [&](const ValueMarkup& m) { return rest.starts_with(m.begin); });
    if (markup == std::end(kValueMarkup)) return {open, value_end};
    const size_t close = in.find(markup->end, open + markup->begin.size());
    if (close == std::string_view::npos) {
      RaiseReadError(fmt::format("Unclosed {} that begins in line {}", markup->what, LineAt(in, open)));
    }
    at = close + markup->end.size();
    if (markup->text) value_end = at;
  }
}

// Where the root "<OFX>" begins. What comes before it (header lines, declarations, notes
// an exporting program left) is dropped. A closed comment or CDATA section is stepped
// over, so that an "<OFX>" written in one is not taken for the root; one left unclosed
// before the first "<OFX>" is only part of the header, dropped with it, and that "<OFX>"
// is the root.
size_t FindRoot(std::string_view in) {
  constexpr std::string_view kRoot = "<OFX>";
  size_t root = in.find(kRoot);
  for (size_t at = 0;;) {
    if (root == std::string_view::npos) throw AccountsError(glUSER_ERROR, kNotOFX);
    size_t open = in.find("<!", at);
    const ValueMarkup* markup = std::end(kValueMarkup);
    for (; open < root; open = in.find("<!", open + 2)) {
      const std::string_view rest = in.substr(open);
      markup = std::find_if(std::begin(kValueMarkup), std::end(kValueMarkup),
                            [&](const ValueMarkup& m) { return rest.starts_with(m.begin); });
      if (markup != std::end(kValueMarkup)) break;
    }
    if (open >= root) return root;
    const size_t close = in.find(markup->end, open + markup->begin.size());
    if (close == std::string_view::npos) return root;
    at = close + markup->end.size();
    // Looked for again only when the section held it: the text is read once, however
    // many sections come before the root.
    if (root < at) root = in.find(kRoot, at);
  }
}

double Amount(const std::string& text, const char* element) {
  std::optional<double> value = ReadOFXAmount(text);
  if (!value) throw AccountsError(kErrTypeMismatch, "Invalid amount '" + sQuoted(text) + "' in " + element);
  return *value;
}

// The values of a transaction the reader takes. Left empty in SGML such an element is
// never closed, and the document would fail to parse with a reason that names neither it
// nor its transaction.
bool IsTransactionValue(std::string_view name) {
  return name == "DTPOSTED" || name == "TRNAMT" || name == "FITID" || name == "NAME" || name == "MEMO";
}

// An element of the text, named with where it is: the line its transaction begins in
// when it lies in one (the user finds a transaction more easily than a line), its own
// line otherwise.
struct ElementPlace {
  std::string_view name;
  size_t tag;          // where its start tag begins
  size_t transaction;  // where the STMTTRN it lies in begins; npos outside one
};

[[noreturn]] void RaiseEmptyElement(std::string_view text, const ElementPlace& element) {
  if (element.transaction != std::string_view::npos) {
    RaiseReadError(fmt::format("Empty element {} in the transaction that begins in line {}", element.name,
                               LineAt(text, element.transaction)));
  }
  RaiseReadError(fmt::format("Empty element {} in line {}", element.name, LineAt(text, element.tag)));
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameCharacter(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// A name the parser takes for an element's name.
bool IsElementName(std::string_view name) {
  return !name.empty() && IsNameStart(name.front()) && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

// The elements the converted text leaves open, as the parser will meet them. An SGML
// element with neither a value nor an end tag stays open, and the end tag of the element
// around it then fails to parse with a reason ("Start-end tags mismatch") that names
// neither; met here, that end tag names the element left open. At the first tag the
// parser will refuse for another reason the tracking stops, and the parser's reason
// stands.
class OpenElements {
 public:
  explicit OpenElements(size_t root) { open_.push_back({"OFX", root, std::string_view::npos}); }

  // A start tag (what lies between "<" and ">"). An empty-element tag, a comment, a
  // declaration or a processing instruction opens nothing.
  void Start(std::string_view tag, size_t offset, size_t transaction) {
    if (!tracking_ || tag.ends_with('/') || tag.starts_with('!') || tag.starts_with('?')) return;
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n"));
    if (!IsElementName(name)) {
      tracking_ = false;
      return;
    }
    open_.push_back({name, offset, transaction});
  }

  // An end tag named `name`, the text's own or one the conversion writes after a value.
  // Returns the outermost element it leaves open inside the element it ends, if any.
  const ElementPlace* End(std::string_view name) {
    if (!tracking_) return nullptr;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r' || name.back() == '\n')) {
      name.remove_suffix(1);
    }
    if (!open_.empty() && open_.back().name == name) {
      open_.pop_back();
      return nullptr;
    }
    for (size_t i = open_.size(); i-- > 0;) {
      if (open_[i].name == name) return &open_[i + 1];
    }
    tracking_ = false;
    return nullptr;
  }

 private:
  std::vector<ElementPlace> open_;
  bool tracking_ = true;
};

// A bank ID: "B" and the FITID. A FITID that shows nothing (blanks, zero-width and
// control characters, blank fillers) names no transaction (in SGML one of mere layout is
// an empty element, which is refused): such a transaction has no bank ID, and the load
// compares it with the sheet by its type, amount, date and text, as it compares a
// transaction of a QIF file.
std::string BankID(const std::string& fitid) {
  if (platform::IsInvisibleText(fitid)) return "";
  return "B" + fitid;
}

// The transactions a statement of the result held before the current element of its
// account, and whether a transaction repeats one of them (bCompare): by bank ID where both
// have one, else by type, amount, date and text. A transaction matched by its fields has the
// same type, amount in cents and date (an OFX transaction is always dated), so only those of
// that key are compared: a file of many elements of one account is read in time in
// proportion to its length, unless it repeats one day's amount over and over. Positions
// index the statement's transactions, which grow between the calls.
class KeptTransactions {
 public:
  explicit KeptTransactions(const std::vector<ImportedTransaction>& kept) { Add(kept, 0); }

  // Takes in the transactions from position `from` on.
  void Add(const std::vector<ImportedTransaction>& kept, size_t from) {
    for (size_t k = from; k < kept.size(); ++k) {
      if (bHasStatementID(kept[k].sID)) ids_.insert(kept[k].sID);
      by_fields_[KeyOf(kept[k])].push_back(k);
    }
  }

  // Whether `trn` repeats one of them.
  bool Holds(const std::vector<ImportedTransaction>& kept, const ImportedTransaction& trn) const {
    const bool has_id = bHasStatementID(trn.sID);
    if (has_id && ids_.count(trn.sID) > 0) return true;
    const auto found = by_fields_.find(KeyOf(trn));
    if (found == by_fields_.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(), [&](size_t k) {
      // Two bank IDs were compared above.
      return !(has_id && bHasStatementID(kept[k].sID)) && bCompareTransactions(kept[k], trn);
    });
  }

 private:
  struct Key {
    long enType;
    double cents;  // never -0
    long lDate;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return (std::hash<double>()(k.cents) * 31 + std::hash<long>()(k.enType)) * 31 + std::hash<long>()(k.lDate);
    }
  };
  static Key KeyOf(const ImportedTransaction& t) { return {t.enType, RoundHalfEven(t.dAmount, 2) + 0.0, t.lDate}; }

  std::unordered_set<std::string> ids_;
  // The positions of each key, in order.
  std::unordered_map<Key, std::vector<size_t>, KeyHash> by_fields_;
};

}  // namespace

void CreateXMLFromOFX(std::string& text) {
  const std::string_view in(text);
  const size_t start = FindRoot(in);

  std::string out = "<OFX>";
  // Each tag of the input adds at most one end tag no longer than itself plus one: twice
  // the input is room enough, so the text is never copied to a larger buffer on the way
  // (only the part written is ever touched).
  out.reserve(2 * in.size() + 8);
  std::string_view previous = "OFX";
  bool previous_opens = true;                   // the previous tag opens an element (is no end tag)
  size_t transaction = std::string_view::npos;  // where the STMTTRN being read begins
  size_t scan = start + 4;                      // the ">" of "<OFX>"
  OpenElements open_elements(start);
  while (scan + 2 < in.size()) {
    // The value of an unclosed element ends at the next tag; the blanks and comments
    // before that tag are layout, not value.
    const Content next = NextContent(in, scan + 1);
    const size_t open = next.tag;
    if (open == std::string_view::npos) break;
    size_t close = in.find('>', open + 1);
    size_t tag_end = close == std::string_view::npos ? in.size() : close;
    std::string_view name = in.substr(open + 1, tag_end - open - 1);

    std::string_view content = in.substr(scan + 1, open - scan - 1);
    const size_t value_length = next.value_end - (scan + 1);

    const bool closing = !name.empty() && name.front() == '/';
    // A value of a transaction is never an aggregate: left empty, it is known at once.
    if (value_length == 0 && previous_opens && transaction != std::string_view::npos && IsTransactionValue(previous) &&
        !(closing && name.substr(1) == previous)) {
      RaiseEmptyElement(in, {previous, std::string_view::npos, transaction});
    }

    std::string_view next_previous = name;
    if (value_length > 0) {
      out.append(content.substr(0, value_length));
      if (closing) next_previous = name.substr(1);
      if (!closing || next_previous != previous) {
        out += "</";
        out.append(previous);
        out += '>';
        if (const ElementPlace* empty = open_elements.End(previous)) RaiseEmptyElement(in, *empty);
      }
    }
    if (closing) {
      if (const ElementPlace* empty = open_elements.End(name.substr(1))) RaiseEmptyElement(in, *empty);
    } else {
      open_elements.Start(name, open, transaction);
    }
    if (name == "STMTTRN") transaction = open;
    if (name == "/STMTTRN") transaction = std::string_view::npos;
    size_t rest_end = close == std::string_view::npos ? in.size() : close + 1;
    out.append(in.substr(scan + 1 + value_length, rest_end - (scan + 1 + value_length)));
    previous = next_previous;
    previous_opens = !closing && !name.ends_with('/');
    scan = tag_end;
  }
  text = std::move(out);
}

std::vector<ImportedStatement> ReadXMLStatement(std::string text) {
  // The parser takes a NUL for the end of the document and would read a cut-off file
  // without a word.
  size_t nul = text.find('\0');
  if (nul != std::string::npos) RaiseReadError("NUL character at offset " + std::to_string(nul));

  pugi::xml_document document;
  // Entities and character references resolved, line ends normalised, no DTD read. The
  // document is parsed in the text itself, which outlives it, and keeps each element's
  // leading text as the element's value: a statement's transactions cost half the nodes.
  pugi::xml_parse_result parsed = document.load_buffer_inplace(
      text.data(), text.size(), pugi::parse_default | pugi::parse_embed_pcdata, pugi::encoding_utf8);
  if (!parsed) RaiseReadError(parsed.description());

  static const Path statements("/descendant::STMTRS|/descendant::CCSTMTRS");
  static const Path bank_id("BANKACCTFROM/BANKID");
  static const Path bank_account("BANKACCTFROM/ACCTID");
  static const Path card_account("CCACCTFROM/ACCTID");
  static const Path transactions("BANKTRANLIST/STMTTRN");
  static const Path date_start("BANKTRANLIST/DTSTART");
  static const Path date_end("BANKTRANLIST/DTEND");
  static const Path balance("LEDGERBAL/BALAMT");
  static const Path balance_date("LEDGERBAL/DTASOF");
  static const Path posted("DTPOSTED");
  static const Path amount("TRNAMT");
  static const Path fitid("FITID");

  std::vector<ImportedStatement> result;
  // Per statement of the result, its transactions found as they are compared, kept up to
  // date as they are added so that a file of many elements for one account is not re-read
  // for every element; the account's key finds the statement without a walk through all the
  // others. A statement's transactions are gathered only when a second element for its
  // account comes: most files have one per account.
  std::vector<std::unique_ptr<KeptTransactions>> kept_transactions;
  std::unordered_map<std::string, size_t> by_account;
  for (const pugi::xpath_node& found : statements.All(document)) {
    pugi::xml_node element = found.node();
    ImportedStatement statement;
    const char* owner = element.name();
    if (std::string_view(owner) == "STMTRS") {
      statement.sBankID = bank_id.RequiredCellText(element, owner);
      statement.sAccNumber = bank_account.RequiredCellText(element, owner);
      statement.enType = atBanking;
    } else {
      statement.sAccNumber = card_account.RequiredCellText(element, owner);
      statement.enType = atCreditCard;
    }

    // Lengths first, so that no bank ID and account number run together into another's.
    std::string key = fmt::format("{}:{}:{}:{}{}", statement.enType, statement.sBankID.size(),
                                  statement.sAccNumber.size(), statement.sBankID, statement.sAccNumber);
    auto [place, added] = by_account.try_emplace(std::move(key), result.size());
    ImportedStatement* kept = added ? nullptr : &result[place->second];
    // The kept statement's transactions before this element; transactions of this element
    // are not compared with each other, so equal FITIDs within one element both stay.
    KeptTransactions* seen = nullptr;
    if (kept) {
      std::unique_ptr<KeptTransactions>& known = kept_transactions[place->second];
      if (!known) known = std::make_unique<KeptTransactions>(kept->colTransactions);
      seen = known.get();
    }
    std::vector<ImportedTransaction>& target = kept ? kept->colTransactions : statement.colTransactions;
    const size_t element_begin = target.size();

    long first_date = kept ? kept->lFirstTrnDate : 0;
    pugi::xpath_node_set trn_nodes = transactions.All(element);
    // Only a new statement is sized to its element: reserving the exact size again for every
    // further element of one account would move all its transactions each time.
    if (!kept) target.reserve(trn_nodes.size());
    for (const pugi::xpath_node& trn_node : trn_nodes) {
      pugi::xml_node trn_element = trn_node.node();
      ImportedTransaction trn;
      trn.enType = ttBankStatement;
      trn.lDate = lDateFromYYYYMMDD(posted.Required(trn_element, "STMTTRN"));
      // Zero-amount and duplicate transactions still say when the statement's
      // transactions begin.
      if (first_date == 0 || first_date > trn.lDate) first_date = trn.lDate;
      trn.dAmount = Amount(amount.Required(trn_element, "STMTTRN"), "TRNAMT");
      for (pugi::xml_node child = trn_element.first_child(); child; child = child.next_sibling()) {
        std::string_view name = child.name();
        if (name == "NAME") trn.sName = StringValue(child);
        if (name == "MEMO") trn.sMemo = StringValue(child);
      }
      std::string description = trn.sName;
      if (!trn.sMemo.empty()) description += description.empty() ? trn.sMemo : " " + trn.sMemo;
      trn.sDescription = sCollapseSpaces(description);
      CheckCellText(trn.sDescription, "The description (NAME and MEMO) of a transaction");
      trn.sID = BankID(fitid.Required(trn_element, "STMTTRN"));
      CheckCellText(trn.sID, "The text of the element FITID");
      if (trn.dAmount == 0) continue;
      if (seen && seen->Holds(target, trn)) continue;
      target.push_back(std::move(trn));
    }

    statement.lDateStart = lDateFromYYYYMMDD(date_start.Required(element, owner));
    statement.lDateEnd = lDateFromYYYYMMDD(date_end.Required(element, owner));
    statement.dBalance = Amount(balance.Required(element, owner), "BALAMT");
    statement.lBalanceDate = lDateFromYYYYMMDD(balance_date.Required(element, owner));
    statement.lFirstTrnDate = first_date;

    if (!kept) kept_transactions.emplace_back();
    if (seen) seen->Add(target, element_begin);

    if (kept) {
      kept->lDateStart = std::min(kept->lDateStart, statement.lDateStart);
      kept->lDateEnd = std::max(kept->lDateEnd, statement.lDateEnd);
      if (first_date != 0) kept->lFirstTrnDate = first_date;
      // The latest ledger balance wins; on equal dates the later element of the file.
      if (kept->lBalanceDate <= statement.lBalanceDate) {
        kept->dBalance = statement.dBalance;
        kept->lBalanceDate = statement.lBalanceDate;
      }
    } else {
      result.push_back(std::move(statement));
    }
  }
  return result;
}

}  // namespace velmora
