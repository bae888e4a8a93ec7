// Formula text from a file or a user: whatever parses must render in both notations, and
// each rendering must parse back to a formula that renders the same, so that nothing is
// lost or changed when a formula is saved and read; and it must evaluate against a small
// book without failing. Kept as written, as a formula the model cannot read is, its text
// must give the sheets and books it names without failing.
// The first byte picks the notation the rest is parsed in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/formula/evaluate.h"
#include "platform/formula/formula.h"
#include "platform/formula/written_names.h"

namespace {

using namespace platform;

// Sheet "Data" holds numbers, texts, a Boolean and an error in A1:C3; "Other" is empty;
// the name "rate" is a constant and "block" a range.
class SmallBook : public EvaluationContext {
 public:
  SmallBook() {
    cells_[{1, 1}] = 1.5;
    cells_[{1, 2}] = "text";
    cells_[{1, 3}] = true;
    cells_[{2, 1}] = -3.0;
    cells_[{2, 2}] = CellError::Div0;
    cells_[{3, 1}] = 1e300;
    cells_[{3, 3}] = "";
  }
  Variant CellValue(const std::string& workbook, const std::string& sheet, int row, int column) override {
    if (!workbook.empty() || (sheet != "Data" && sheet != "Other")) return CellError::Ref;
    if (sheet != "Data") return Variant();
    auto it = cells_.find({row, column});
    return it == cells_.end() ? Variant() : it->second;
  }
  std::optional<Area> UsedArea(const std::string& workbook, const std::string& sheet) override {
    if (!workbook.empty() || sheet != "Data") return std::nullopt;
    return Area{1, 1, 3, 3};
  }
  std::optional<NameDefinition> FindName(const std::string& workbook, const std::string&,
                                         const std::string& name) override {
    if (!workbook.empty()) return std::nullopt;
    FormulaContext at{"Data", 1, 1, SheetLimits::Modern(), "Book1"};
    if (name == "rate") return NameDefinition{Formula::ParseA1("=0.25", at), at, ""};
    if (name == "block") return NameDefinition{Formula::ParseA1("=Data!$A$1:$C$3", at), at, ""};
    return std::nullopt;
  }
  std::string WorkbookName(const std::string&) override { return "Book1"; }

 private:
  std::map<std::pair<int, int>, Variant> cells_;
};

[[noreturn]] void Fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool r1c1 = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (text.empty() || text[0] != '=') text.insert(0, "=");
  const WrittenNames names(std::string_view(text).substr(1), "Book1.xlsx", {"Else.xlsx"});
  names.NamesSheet("Data");
  names.NamesBook("Else.xlsx");
  const FormulaContext where{"Data", 5, 4, SheetLimits::Modern(), "Book1"};
  std::optional<Formula> formula;
  try {
    formula = r1c1 ? Formula::ParseR1C1(text, where) : Formula::ParseA1(text, where);
  } catch (const HostError&) {
    return 0;  // refused text is the parser's right answer
  }
  const std::string a1 = formula->ToA1(where);
  const std::string r1c1_text = formula->ToR1C1(where);
  std::string again;
  try {
    again = Formula::ParseA1(a1, where).ToA1(where);
  } catch (const HostError&) {
    Fail("A1 rendering does not parse", text, a1);
  }
  if (again != a1) Fail("A1 rendering does not parse back to the same formula", a1, again);
  std::optional<Formula> from_r1c1;
  try {
    from_r1c1 = Formula::ParseR1C1(r1c1_text, where);
  } catch (const HostError&) {
    Fail("R1C1 rendering does not parse", text, r1c1_text);
  }
  again = from_r1c1->ToA1(where);
  if (again != a1) Fail("R1C1 rendering reads back as another formula", a1, again);
  SmallBook book;
  Evaluate(*formula, where, book);
  return 0;
}
