/*
 * Implements the out-of-line parts of Variant and VariantArray: error texts, creating and
 * destroying shared blocks, copy-on-write access to a block, equality, a debug rendering, and
 * 1-based indexing and resizing of arrays. A String or Array Variant points at a reference-counted
 * holder. Release drops the count and calls Destroy for the last owner, and MutableArray copies
 * the block before a write while another Variant still shares it.
 */
#include "platform/values/variant.h"

#include <cassert>

#include <fmt/format.h>

#include "platform/values/conversions.h"
#include "platform/values/text.h"

namespace platform {
namespace {

// Indexed by CellError's value, so the order must follow the enum from Null to NA.
constexpr std::string_view kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};

}  // namespace

std::string_view ErrorText(CellError error) { return kErrorTexts[static_cast<int>(error)]; }

bool ParseErrorText(std::string_view text, CellError* error) {
  // 7 is the table's size; on no match *error is left unchanged.
  for (int i = 0; i < 7; ++i) {
    if (EqualsIgnoringCase(text, kErrorTexts[i])) {
      *error = static_cast<CellError>(i);
      return true;
    }
  }
  return false;
}

struct Variant::SharedBlock : Shared {
  explicit SharedBlock(VariantArray b) : block(std::move(b)) {}
  VariantArray block;
};

Variant::Variant(VariantArray block) : type_(VarType::Array) { payload_.block = new SharedBlock(std::move(block)); }

// Only Release calls this, and only for a String or an Array, so any other kind here is an Array.
void Variant::Destroy() {
  if (type_ == VarType::String)
    delete payload_.text;
  else
    delete payload_.block;
}

Variant Variant::Date(double serial) {
  Variant v;
  v.type_ = VarType::Date;
  v.payload_.number = serial;
  return v;
}

const VariantArray& Variant::Array() const {
  if (!IsArray()) throw std::bad_variant_access();
  return payload_.block->block;
}

VariantArray& Variant::MutableArray() {
  if (!IsArray()) throw std::bad_variant_access();
  // With two owners the block is copied, this Variant's share of the old one is released, and the
  // copy, owned once, takes its place; a sole owner writes in place.
  if (payload_.block->owners.load(std::memory_order_acquire) > 1) {
    SharedBlock* own = new SharedBlock(payload_.block->block);
    Release();
    payload_.block = own;
  }
  return payload_.block->block;
}

bool operator==(const Variant& a, const Variant& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case VarType::Empty: return true;
    case VarType::Double:
    case VarType::Date: return a.payload_.number == b.payload_.number;
    // The same pointer means one shared text, so the characters need no comparing.
    case VarType::String: return a.payload_.text == b.payload_.text || a.payload_.text->text == b.payload_.text->text;
    case VarType::Boolean: return a.payload_.boolean == b.payload_.boolean;
    case VarType::Error: return a.payload_.error == b.payload_.error;
    case VarType::Array: return a.Array() == b.Array();
  }
  return false;
}

std::string Variant::DebugString() const {
  switch (Type()) {
    case VarType::Empty: return "Empty";
    case VarType::Double: return FormatInvariant(Number());
    case VarType::String: return fmt::format("\"{}\"", String());
    case VarType::Boolean: return Boolean() ? "TRUE" : "FALSE";
    case VarType::Error: return std::string(ErrorText(Error()));
    case VarType::Date: return fmt::format("Date({})", FormatInvariant(DateValue()));
    case VarType::Array: return fmt::format("{{{}x{}}}", Array().Rows(), Array().Columns());
  }
  return "?";
}

Variant& VariantArray::operator()(long row, long column) {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  // Row-major: in a 2x3 array, (2,1) is (2-1)*3+0 = 3.
  return cells_[(row - 1) * columns_ + (column - 1)];
}

const Variant& VariantArray::operator()(long row, long column) const {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  return cells_[(row - 1) * columns_ + (column - 1)];
}

void VariantArray::Resize(long rows, long columns) {
  // Old cells are read at stride columns_ and written at the new stride. For example, growing 2x2
  // to 3x3 keeps the four old values, and the five new cells are Empty.
  std::vector<Variant> cells(rows * columns);
  for (long r = 0; r < std::min(rows, rows_); ++r)
    for (long c = 0; c < std::min(columns, columns_); ++c) cells[r * columns + c] = std::move(cells_[r * columns_ + c]);
  cells_ = std::move(cells);
  rows_ = rows;
  columns_ = columns;
}

}  // namespace platform
