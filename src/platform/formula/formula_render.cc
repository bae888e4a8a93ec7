// Writing a formula's tree back as text in A1 or R1C1 notation.
#include "platform/formula/formula.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/formula/formula_ast.h"
#include "platform/formula/formula_tree.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"

namespace platform {
namespace {

using formula_internal::ErrorLiteral;
using formula_internal::Shift;
using formula_internal::ShiftedArea;

std::string StringLiteralText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

// Appended in place: saving a large book renders a million references.
void AppendA1Column(std::string* out, int column, bool absolute) {
  if (absolute) *out += '$';
  *out += ColumnLetters(column);
}
void AppendA1Row(std::string* out, int row, bool absolute) {
  if (absolute) *out += '$';
  char buffer[16];
  out->append(buffer, std::to_chars(buffer, buffer + sizeof buffer, row).ptr);
}

std::string R1C1Part(char letter, int value, bool absolute, int base) {
  if (absolute) return fmt::format("{}{}", letter, value);
  if (value == base) return std::string(1, letter);
  return fmt::format("{}[{}]", letter, value - base);
}

// How a formula standing in `where` writes the book `workbook`: a file numbers the books
// it lists (FormulaContext::linked_books).
std::string BookText(const std::string& workbook, const FormulaContext& where) {
  if (workbook.empty()) return workbook;
  if (where.books != nullptr) return where.books->Written(workbook);
  if (where.linked_books == nullptr) return workbook;
  const std::vector<std::string>& books = *where.linked_books;
  for (size_t i = 0; i < books.size(); ++i)
    if (EqualsFoldingCase(books[i], workbook)) return std::to_string(i + 1);
  return workbook;
}

// `long_form` writes a single whole row or column as R2:R2 or C:C rather than R2 or C.
void AppendReferenceText(std::string* out, const ReferenceData& ref, Shift shift, const FormulaContext& where,
                         bool r1c1, bool long_form = false) {
  if (!ref.sheet.empty() || !ref.workbook.empty())
    *out += QuoteSheetName(ref.sheet, BookText(ref.workbook, where)) + "!";
  if (ref.is_ref_error) {
    *out += "#REF!";
    return;
  }
  const Area a = ShiftedArea(ref, shift);
  if (!r1c1) {
    switch (ref.shape) {
      case ReferenceShape::Cell:
        AppendA1Column(out, a.left, ref.left_absolute);
        AppendA1Row(out, a.top, ref.top_absolute);
        return;
      case ReferenceShape::Area:
        AppendA1Column(out, a.left, ref.left_absolute);
        AppendA1Row(out, a.top, ref.top_absolute);
        *out += ':';
        AppendA1Column(out, a.right, ref.right_absolute);
        AppendA1Row(out, a.bottom, ref.bottom_absolute);
        return;
      case ReferenceShape::Rows:
        AppendA1Row(out, a.top, ref.top_absolute);
        *out += ':';
        AppendA1Row(out, a.bottom, ref.bottom_absolute);
        return;
      case ReferenceShape::Columns:
        AppendA1Column(out, a.left, ref.left_absolute);
        *out += ':';
        AppendA1Column(out, a.right, ref.right_absolute);
        return;
    }
  }
  const std::string top = R1C1Part('R', a.top, ref.top_absolute, where.row);
  const std::string bottom = R1C1Part('R', a.bottom, ref.bottom_absolute, where.row);
  const std::string left = R1C1Part('C', a.left, ref.left_absolute, where.column);
  const std::string right = R1C1Part('C', a.right, ref.right_absolute, where.column);
  switch (ref.shape) {
    case ReferenceShape::Cell: *out += top + left; return;
    case ReferenceShape::Area: *out += top + left + ":" + bottom + right; return;
    case ReferenceShape::Rows: *out += top == bottom && !long_form ? top : top + ":" + bottom; return;
    case ReferenceShape::Columns: *out += left == right && !long_form ? left : left + ":" + right; return;
  }
}

// One whole row or one whole column, which R1C1 writes as a bare R2 or C.
bool IsSingleLine(const FormulaNode& node) {
  if (node.kind != FormulaNodeKind::Reference || node.reference.is_ref_error) return false;
  const ReferenceData& ref = node.reference;
  return (ref.shape == ReferenceShape::Rows && ref.area.top == ref.area.bottom &&
          ref.top_absolute == ref.bottom_absolute) ||
         (ref.shape == ReferenceShape::Columns && ref.area.left == ref.area.right &&
          ref.left_absolute == ref.right_absolute);
}

// Renders with its own stack of what is still to write (a node, or a piece of text
// between nodes): a long operator chain makes a tree thousands of levels deep.
void Render(const FormulaNode& root, Shift shift, const FormulaContext& where, bool r1c1, std::string* out) {
  struct Pending {
    const FormulaNode* node;  // null: write `text`, or `owned` when `text` is null too
    const char* text;
    std::string owned;
  };
  std::vector<Pending> pending;
  pending.push_back({&root, nullptr, {}});
  std::vector<const FormulaNode*> long_form;  // whole rows or columns written out in full
  auto append_reference = [&](const FormulaNode& node, std::string* into) {
    const bool in_full = std::find(long_form.begin(), long_form.end(), &node) != long_form.end();
    AppendReferenceText(into, node.reference, shift, where, r1c1, in_full);
  };
  // Pushed last to first, so that they pop in written order.
  auto push_node = [&](const FormulaNode& node) { pending.push_back({&node, nullptr, {}}); };
  auto push_text = [&](const char* text) { pending.push_back({nullptr, text, {}}); };
  auto push_list = [&](const FormulaNode& node, auto separator) {
    for (size_t i = node.children.size(); i-- > 0;) {
      push_node(*node.children[i]);
      if (i > 0) push_text(separator(i));
    }
  };
  while (!pending.empty()) {
    const Pending item = std::move(pending.back());
    pending.pop_back();
    if (item.node == nullptr) {
      *out += item.text != nullptr ? std::string_view(item.text) : std::string_view(item.owned);
      continue;
    }
    const FormulaNode& node = *item.node;
    switch (node.kind) {
      case FormulaNodeKind::Number: *out += FormatInvariant(node.number); break;
      case FormulaNodeKind::String: *out += StringLiteralText(node.text); break;
      case FormulaNodeKind::Boolean: *out += node.boolean ? "TRUE" : "FALSE"; break;
      case FormulaNodeKind::Error: *out += ErrorLiteral(node.error); break;
      case FormulaNodeKind::Opaque: *out += node.text; break;
      case FormulaNodeKind::Missing: break;
      case FormulaNodeKind::Reference: append_reference(node, out); break;
      case FormulaNodeKind::Name:
        if (!node.name_sheet.empty() || !node.name_workbook.empty())
          *out += QuoteSheetName(node.name_sheet, BookText(node.name_workbook, where)) + "!";
        *out += node.text;
        break;
      case FormulaNodeKind::Function:
        *out += node.text;
        *out += "(";
        push_text(")");
        push_list(node, [](size_t) { return ","; });
        break;
      case FormulaNodeKind::Unary:
        *out += node.unary_operator;
        push_node(*node.children[0]);
        break;
      case FormulaNodeKind::Percent:
        push_text("%");
        push_node(*node.children[0]);
        break;
      case FormulaNodeKind::Binary: {
        // name:Sheet!x would read back as a reference across the sheets "name" to "Sheet";
        // a quoted sheet name keeps it the range of a name and a reference on another sheet.
        const FormulaNode* left = node.children[0].get();  // what the left text ends with
        while (left->kind == FormulaNodeKind::Binary) left = left->children[1].get();
        const FormulaNode& right = *node.children[1];
        const bool qualified =
            (right.kind == FormulaNodeKind::Name && !(right.name_sheet.empty() && right.name_workbook.empty())) ||
            (right.kind == FormulaNodeKind::Reference &&
             !(right.reference.sheet.empty() && right.reference.workbook.empty()));
        // In R1C1 a single column before the range operator, C:C[1], would read back as
        // one block of columns together with what follows; C:C:C[1] keeps the two apart.
        if (r1c1 && node.binary_operator == BinaryOperator::Range && IsSingleLine(*left) &&
            right.kind == FormulaNodeKind::Reference && right.reference.shape == left->reference.shape &&
            right.reference.sheet.empty() && right.reference.workbook.empty() && !right.reference.is_ref_error)
          long_form.push_back(left);
        if (node.binary_operator == BinaryOperator::Range && left->kind == FormulaNodeKind::Name &&
            left->name_sheet.empty() && left->name_workbook.empty() && qualified) {
          std::string right_text;  // a name or a reference: a leaf, rendered at once
          if (right.kind == FormulaNodeKind::Reference)
            append_reference(right, &right_text);
          else
            Render(right, shift, where, r1c1, &right_text);
          const size_t bang = right_text.find('!');
          if (!right_text.empty() && right_text[0] != '\'' && bang != std::string::npos)
            right_text = "'" + right_text.substr(0, bang) + "'" + right_text.substr(bang);
          pending.push_back({nullptr, nullptr, std::move(right_text)});
        } else {
          push_node(right);
        }
        push_text(BinaryOperatorText(node.binary_operator));
        push_node(*node.children[0]);
        break;
      }
      case FormulaNodeKind::Paren:
        *out += "(";
        push_text(")");
        push_node(*node.children[0]);
        break;
      case FormulaNodeKind::Array:
        *out += "{";
        push_text("}");
        push_list(node, [&](size_t i) { return (node.array_columns > 0 && i % node.array_columns == 0) ? ";" : ","; });
        break;
    }
  }
}

}  // namespace

std::string Formula::ToA1(const FormulaContext& where) const {
  std::string out = "=";
  Render(Root(), {row_shift_, column_shift_}, where, false, &out);
  return out;
}

std::string Formula::ToR1C1(const FormulaContext& where) const {
  std::string out = "=";
  Render(Root(), {row_shift_, column_shift_}, where, true, &out);
  return out;
}

}  // namespace platform
