#include "platform/xlsx/external_link_parts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "platform/formula/evaluate.h"
#include "platform/sheets/workbook.h"
#include "platform/values/text.h"
#include "platform/xlsx/ooxml_codes.h"

namespace platform::xlsx::internal {
namespace {

// A figure as a link part records it (a <cell>'s type and <v>); a text is given in place,
// not by the shared strings.
Variant LinkedFigure(std::string_view type, const std::string& text, const std::string& cell) {
  const auto bad = [&](const char* what) -> Variant {
    throw CorruptFile(fmt::format("the figure of {} ('{}') is no {}", cell, QuotedExcerpt(text), what));
  };
  if (type == "s" || type == "str" || type == "inlineStr") return Variant(text);
  if (type == "b") {
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    return bad("Boolean");
  }
  if (type == "e") {
    CellError error;
    return ParseErrorText(text, &error) ? Variant(error) : bad("error value");
  }
  if (!type.empty() && type != "n") throw CorruptFile(fmt::format("{} has a figure of an unknown type '{}'", cell, type));
  if (TrimNumber(text).empty()) return Variant();
  const std::optional<double> number = StrictDouble(text);
  return number ? Variant(*number) : bad("number");
}

// A link's path from a file as the book holds it and a save writes it, so that the
// formulas naming the book read the same once saved: a byte that is not UTF-8, and a
// control character, which no file name holds and a relationship cannot carry, are each
// the replacement character.
std::string HeldLinkPath(std::string_view path) {
  std::string held;
  for (const char c : ValidUtf8(path)) {
    if (static_cast<unsigned char>(c) < 0x20)
      held += "\xEF\xBF\xBD";
    else
      held += c;
  }
  return held;
}

// Reads one link part into `book`; CorruptFile for what it cannot read whole.
void ReadLinkPart(const Package& package, const std::string& part, LinkedBook& book) {
  Package::XmlPart doc = package.Xml(part);
  pugi::xml_node root = doc.document_element();
  if (LocalName(root.name()) != "externalLink")
    throw CorruptFile(fmt::format("it is no link but a <{}>", LocalName(root.name())));
  pugi::xml_node external = Child(root, "externalBook");
  if (!external) throw CorruptFile("it links to no book");
  const auto rels = package.Relationships(part);
  const auto rel = rels.find(Attribute(external, "id").value());
  if (rel == rels.end() || !rel->second.external) throw CorruptFile("it does not say where the book is");
  book.target = HeldLinkPath(rel->second.target);
  book.name = LinkedBookName(book.target);
  if (book.name.empty()) throw CorruptFile(fmt::format("its path '{}' names no book", QuotedExcerpt(book.target)));
  ForChildren(Child(external, "sheetNames"), "sheetName",
              [&](pugi::xml_node s) { book.sheets.push_back(AttributeText(s, "val")); });
  book.figures.resize(book.sheets.size());
  const auto sheet_index = [&](pugi::xml_node node, const char* what) {
    const int index = AttributeInt(node, "sheetId", -1);
    if (index < 0 || static_cast<size_t>(index) >= book.sheets.size())
      throw CorruptFile(fmt::format("{} belongs to sheet {} of {} (counted from 0)", what, index, book.sheets.size()));
    return index;
  };
  ForChildren(Child(external, "definedNames"), "definedName", [&](pugi::xml_node n) {
    LinkedName name{AttributeText(n, "name"), AttributeText(n, "refersTo"), -1};
    if (Attribute(n, "sheetId")) name.sheet = sheet_index(n, "a name");
    book.names.push_back(std::move(name));
  });
  ForChildren(Child(external, "sheetDataSet"), "sheetData", [&](pugi::xml_node data) {
    auto& figures = book.figures[static_cast<size_t>(sheet_index(data, "a figure"))];
    ForChildren(data, "row", [&](pugi::xml_node row) {
      ForChildren(row, "cell", [&](pugi::xml_node cell) {
        const std::string where = AttributeText(cell, "r");
        int r = 0, c = 0;
        if (!ParseCellName(where, &r, &c)) throw CorruptFile(fmt::format("a figure stands in no cell ('{}')", where));
        Variant value = LinkedFigure(Attribute(cell, "t").value(), ElementText(Child(cell, "v")), where);
        if (!value.IsEmpty()) figures[{r, c}] = std::move(value);
      });
    });
  });
}

// The part holding the relationships of `part`.
std::string RelationshipsPart(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? "_rels/" + part + ".rels"
                                    : part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

// The text of `part` as the file holds it; empty when it has none, or none that can be read.
std::string KeptText(const Package& package, const std::string& part) {
  if (part.empty() || !package.Has(part)) return std::string();
  try {
    return package.Text(part, kMostTreePartBytes);
  } catch (const std::exception&) {
    return std::string();  // a part the package cannot give is one the file lacks
  }
}

void AppendFigure(std::string& out, int row, int column, const Variant& value) {
  out += "<cell r=\"" + CellName(row, column) + "\"";
  switch (value.Type()) {
    case VarType::Boolean: out += " t=\"b\"><v>" + std::string(value.Boolean() ? "1" : "0"); break;
    case VarType::Error: out += " t=\"e\"><v>" + std::string(ErrorText(value.Error())); break;
    case VarType::String:
      out += " t=\"str\"><v>";
      AppendEscaped(out, value.String());
      break;
    default:
      out += "><v>";
      AppendNumberText(out, value.Number());
      break;
  }
  out += "</v></cell>";
}

// How a notice names the link numbered `number`: by its number and its path as the file
// records it, whichever book reads it and whatever its formulas call it.
std::string LinkInNotice(size_t number, const LinkedBook& link) {
  return link.target.empty() ? fmt::format("external link {}", number)
                             : fmt::format("external link {} ({})", number, link.target);
}

std::string XmlAttribute(const char* name, std::string_view value) {
  std::string out = fmt::format(" {}=\"", name);
  AppendEscaped(out, value);
  return out + "\"";
}

}  // namespace

ReadLinks ReadLinkParts(const Package& package, const std::map<std::string, Package::Relationship>& workbook_rels,
                        pugi::xml_node workbook) {
  ReadLinks out;
  int number = 0;
  ForChildren(Child(workbook, "externalReferences"), "externalReference", [&](pugi::xml_node reference) {
    ++number;
    LinkedBook book;
    std::string part;
    try {
      const auto rel = workbook_rels.find(Attribute(reference, "id").value());
      if (rel == workbook_rels.end() || rel->second.external) throw CorruptFile("it has no part in the package");
      part = rel->second.target;
      // Each link has a part of its own; one listed again would be read again for nothing.
      if (!out.parts.insert(part).second) throw CorruptFile("the part is another link's");
      if (!package.Has(part)) throw CorruptFile("the part is missing");
      ReadLinkPart(package, part, book);
    } catch (const CorruptFile& error) {
      // The figures its formulas show stay theirs: a link read in part could give them others.
      book.damaged = true;
      book.sheets.clear();
      book.figures.clear();
      book.names.clear();
      book.kept_part = KeptText(package, part);
      book.kept_relationships = KeptText(package, RelationshipsPart(part));
      if (book.name.empty()) book.name = std::to_string(number);
      out.warnings.push_back(
          fmt::format("{} cannot be read{}: {}; the formulas that read it keep the figures the file gives them{}",
                      LinkInNotice(static_cast<size_t>(number), book), part.empty() ? "" : " from " + part,
                      error.what(), book.kept_part.empty() ? ", and a save leaves it out" : ""));
    }
    out.books.push_back(std::move(book));
  });
  NameLinkedBooks(out.books);
  return out;
}

std::vector<LinkedBook> LinksToSave(const Workbook& book, const std::string& path) { return LinksOfBook(book, path); }

std::string LinkPartXml(const LinkedBook& link) {
  if (link.damaged) return link.kept_part;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<externalBook r:id=\"rId1\">";
  if (!link.sheets.empty()) {
    out += "<sheetNames>";
    for (const std::string& sheet : link.sheets) out += "<sheetName" + XmlAttribute("val", sheet) + "/>";
    out += "</sheetNames>";
  }
  if (!link.names.empty()) {
    out += "<definedNames>";
    for (const LinkedName& name : link.names) {
      // A name without a definition is written without one, as the desktop spreadsheet
      // writes a name the other book does not define.
      out += "<definedName" + XmlAttribute("name", name.name);
      if (!name.refers_to.empty()) out += XmlAttribute("refersTo", name.refers_to);
      if (name.sheet >= 0) out += fmt::format(" sheetId=\"{}\"", name.sheet);
      out += "/>";
    }
    out += "</definedNames>";
  }
  if (!link.sheets.empty()) {
    out += "<sheetDataSet>";
    for (size_t i = 0; i < link.sheets.size(); ++i) {
      const auto* figures = i < link.figures.size() ? &link.figures[i] : nullptr;
      if (figures == nullptr || figures->empty()) {
        out += fmt::format("<sheetData sheetId=\"{}\"/>", i);
        continue;
      }
      out += fmt::format("<sheetData sheetId=\"{}\">", i);
      int row = 0;
      for (const auto& [cell, value] : *figures) {
        if (cell.first != row) {
          if (row != 0) out += "</row>";
          row = cell.first;
          out += fmt::format("<row r=\"{}\">", row);
        }
        AppendFigure(out, cell.first, cell.second, value);
      }
      out += "</row></sheetData>";
    }
    out += "</sheetDataSet>";
  }
  out += "</externalBook></externalLink>";
  return out;
}

std::string LinkPartRels(const LinkedBook& link) {
  if (link.damaged) return link.kept_relationships;
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
         kRelExternalLinkPath + "\"" + XmlAttribute("Target", link.target) + " TargetMode=\"External\"/></Relationships>";
}

// Names nest no deeper in the calculation: deeper, they read as a circle.
constexpr int kMaxLinkedNameDepth = 32;

namespace {

// The books as the file numbers them, noting a use of the reading book's own number
// ([0]Data!$A$1 in a name of another book), which the model cannot tell apart from the
// link's own book in the calculation.
class BooksNotingOwn final : public BookNames {
 public:
  explicit BooksNotingOwn(const BookNames& books) : books_(books) {}
  std::string Held(const std::string& written) const override {
    if (written.find_first_not_of('0') == std::string::npos) own_ = true;
    return books_.Held(written);
  }
  std::string BookOfQualifier(const std::string& qualifier) const override { return books_.BookOfQualifier(qualifier); }
  std::string Written(const std::string& held) const override { return books_.Written(held); }
  bool Own() const { return own_; }

 private:
  const BookNames& books_;
  mutable bool own_ = false;
};

}  // namespace

LinkGaps::LinkGaps(const Workbook& book) : links_(book.Links()), home_(book), books_(book, book.Links()) {
  for (const auto& sheet : book.Worksheets()) sheets_.insert(ToLowerAscii(sheet->Name()));
  std::map<const LinkedName*, Followed> known;
  for (const LinkedBook& link : links_) {
    if (link.damaged || link.names.empty()) continue;
    NamesOf names;
    for (const LinkedName& name : link.names) names[ToLowerAscii(name.name)].push_back(&name);
    for (const LinkedName& name : link.names) {
      std::vector<const LinkedName*> visiting;
      if (!Follow(link, names, name, known, visiting).follows) unread_names_.insert(&name);
    }
  }
}

LinkGaps::Followed LinkGaps::Follow(const LinkedBook& link, const NamesOf& names, const LinkedName& name,
                                    std::map<const LinkedName*, Followed>& known,
                                    std::vector<const LinkedName*>& visiting) const {
  if (auto it = known.find(&name); it != known.end()) return it->second;
  // A name on the way to itself reads itself; names nested deeper than the calculation
  // follows are not followed from here (and may be from a name nearer to them).
  if (name.refers_to.empty() || std::find(visiting.begin(), visiting.end(), &name) != visiting.end())
    return Followed{};
  if (visiting.size() > kMaxLinkedNameDepth) return Followed{false, kMaxLinkedNameDepth + 1};
  visiting.push_back(&name);
  const auto result = [&](Followed followed) {
    visiting.pop_back();
    if (followed.depth > kMaxLinkedNameDepth) followed.follows = false;
    known[&name] = followed;
    return followed;
  };
  // As the calculation reads it: the books numbered as the file numbers them, the link's
  // own number or none being the link itself.
  FormulaContext where;
  where.limits = home_.Limits();
  where.workbook = link.name;
  const BooksNotingOwn books(books_);
  where.books = &books;
  if (name.sheet >= 0 && static_cast<size_t>(name.sheet) < link.sheets.size())
    where.sheet = link.sheets[static_cast<size_t>(name.sheet)];
  std::optional<Formula> formula;
  try {
    formula = Formula::ParseA1(name.refers_to[0] == '=' ? name.refers_to : "=" + name.refers_to, where);
  } catch (const HostError&) {
    return result(Followed{});
  }
  if (books.Own() || formula->IsOpaque() || FindUncomputedCall(*formula) != UncomputedCall::None)
    return result(Followed{});
  Followed followed{true, 1};
  formula->ForEachReference([&](const FormulaReference& ref) {
    if (ref.is_ref_error) return;
    if (!ref.workbook.empty() || link.SheetIndex(ref.sheet.empty() ? where.sheet : ref.sheet) < 0)
      followed.follows = false;
  });
  formula->ForEachNameUse([&](const FormulaNameUse& use) {
    if (!followed.follows) return;
    if (!use.workbook.empty()) {
      followed.follows = false;
      return;
    }
    // As the calculation finds it: the sheet's own, then the book's.
    const int sheet = link.SheetIndex(use.sheet.empty() ? where.sheet : use.sheet);
    const LinkedName* found = nullptr;
    if (auto same = names.find(ToLowerAscii(use.name)); same != names.end()) {
      for (const LinkedName* other : same->second) {
        if (other->sheet >= 0 && other->sheet == sheet) found = other;
        if (other->sheet < 0 && found == nullptr) found = other;
      }
    }
    const Followed inner = found != nullptr ? Follow(link, names, *found, known, visiting) : Followed{};
    followed.follows = inner.follows;
    followed.depth = std::max(followed.depth, inner.depth + 1);
  });
  return result(followed);
}

std::string LinkGaps::Gap(const std::string& workbook, const std::string& sheet, const std::string& name) const {
  if (workbook.empty()) {
    if (sheet.empty() || sheets_.count(ToLowerAscii(sheet)) > 0) return std::string();
    return fmt::format("the book has no sheet '{}'", sheet);
  }
  const LinkedBook* link = FindLinkedBook(links_, workbook);
  if (link == nullptr) return fmt::format("external link {} is not in the file", workbook);
  if (link->damaged) return "-";
  const std::string which = LinkInNotice(static_cast<size_t>(link - links_.data()) + 1, *link);
  const int sheet_index = sheet.empty() ? -1 : link->SheetIndex(sheet);
  if (name.empty()) return sheet_index >= 0 ? std::string() : fmt::format("{} lists no sheet '{}'", which, sheet);
  // As a formula finds the name: the sheet's own, or the book's.
  const LinkedName* found = nullptr;
  for (const LinkedName& n : link->names) {
    if (!EqualsIgnoringCase(n.name, name)) continue;
    if (n.sheet >= 0 && sheet_index >= 0 && n.sheet == sheet_index) found = &n;
    if (n.sheet < 0 && found == nullptr) found = &n;
  }
  if (found == nullptr) return fmt::format("{} lists no name '{}'", which, name);
  // A name the link records without a definition is one it has no figure for: nothing
  // is lacking that a notice could name.
  if (found->refers_to.empty()) return "-";
  if (unread_names_.count(found) > 0)
    return fmt::format("{} defines the name '{}' by a formula the model cannot follow ('{}')", which, name,
                       QuotedExcerpt(found->refers_to));
  return std::string();
}

bool LinkGaps::Lacks(const Formula& formula) {
  if (formula.IsOpaque()) return false;
  bool lacks = false;
  const auto note = [&](std::string gap) {
    if (gap.empty()) return;
    lacks = true;
    if (gap == "-") return;
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.insert(std::move(gap));
  };
  formula.ForEachReference([&](const FormulaReference& ref) {
    if (!ref.is_ref_error) note(Gap(ref.workbook, ref.sheet, std::string()));
  });
  formula.ForEachNameUse([&](const FormulaNameUse& use) {
    // A name without a book is the book's own, or one of another book open in the
    // session ('Book1.xlsx'!Name), which the file does not record.
    if (!use.workbook.empty()) note(Gap(use.workbook, use.sheet, use.name));
  });
  return lacks;
}

std::vector<std::string> LinkGaps::Notices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const std::string& gap : notices_)
    out.push_back(gap + "; the formulas that read it keep the figures the file gives them");
  return out;
}

}  // namespace platform::xlsx::internal
