#include "platform/values/variant.h"

#include <cassert>

#include <fmt/format.h>

#include "platform/values/conversions.h"
#include "platform/values/text.h"

namespace platform {
namespace {

constexpr std::string_view kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};

}  // namespace

std::string_view ErrorText(CellError error) { return kErrorTexts[static_cast<int>(error)]; }

bool ParseErrorText(std::string_view text, CellError* error) {
  for (int i = 0; i < 7; ++i) {
    if (EqualsIgnoringCase(text, kErrorTexts[i])) {
      *error = static_cast<CellError>(i);
      return true;
    }
  }
  return false;
}

Variant::Variant(VariantArray block) : data_(std::make_shared<VariantArray>(std::move(block))) {}

Variant Variant::Date(double serial) {
  Variant v;
  v.data_ = DateSerial{serial};
  return v;
}

VarType Variant::Type() const { return static_cast<VarType>(data_.index()); }

double Variant::Number() const {
  if (IsDate()) return DateValue();
  return std::get<double>(data_);
}

const VariantArray& Variant::Array() const { return *std::get<std::shared_ptr<VariantArray>>(data_); }

VariantArray& Variant::MutableArray() {
  auto& block = std::get<std::shared_ptr<VariantArray>>(data_);
  if (block.use_count() > 1) block = std::make_shared<VariantArray>(*block);
  return *block;
}

bool operator==(const Variant& a, const Variant& b) {
  if (a.IsArray() && b.IsArray()) return a.Array() == b.Array();
  return a.data_ == b.data_;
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
  return cells_[(row - 1) * columns_ + (column - 1)];
}

const Variant& VariantArray::operator()(long row, long column) const {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  return cells_[(row - 1) * columns_ + (column - 1)];
}

void VariantArray::Resize(long rows, long columns) {
  std::vector<Variant> cells(rows * columns);
  for (long r = 0; r < std::min(rows, rows_); ++r)
    for (long c = 0; c < std::min(columns, columns_); ++c) cells[r * columns + c] = std::move(cells_[r * columns_ + c]);
  cells_ = std::move(cells);
  rows_ = rows;
  columns_ = columns;
}

}  // namespace platform
