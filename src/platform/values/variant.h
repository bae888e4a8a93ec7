// A Variant is the one value type of the host model: what a cell holds, what a formula
// computes, and what the object model hands back when a range is read. It has the kinds
// the desktop spreadsheet's run time knows for cell data: Empty, Double, String, Boolean,
// an error value, a Date (a serial number of days since 1899-12-30, the fraction being the
// time of day) and a 1-based two-dimensional block of Variants.
//
// A Variant is a value: copying one copies its block (the storage is shared until one of
// the copies is changed, so handing a large block around costs nothing). Conversions with
// the run time's semantics (CStr, CDbl, ...) live in conversions.h, not here.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// The error values a cell can hold, in the order of the host's error codes.
enum class CellError { Null, Div0, Value, Ref, Name, Num, NA };

// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A".
std::string_view ErrorText(CellError error);
// The error whose text is `text` (case-insensitive), or false.
bool ParseErrorText(std::string_view text, CellError* error);

enum class VarType { Empty, Double, String, Boolean, Error, Date, Array };

class VariantArray;

class Variant {
 public:
  Variant() = default;
  Variant(double value) : data_(value) {}
  Variant(int value) : data_(static_cast<double>(value)) {}
  Variant(long value) : data_(static_cast<double>(value)) {}
  Variant(long long value) : data_(static_cast<double>(value)) {}
  Variant(bool value) : data_(value) {}
  Variant(std::string value) : data_(std::move(value)) {}
  Variant(std::string_view value) : data_(std::string(value)) {}
  Variant(const char* value) : data_(std::string(value)) {}
  Variant(CellError error) : data_(error) {}
  Variant(VariantArray block);

  // A date or time: days since 1899-12-30, the fraction being the time of day.
  static Variant Date(double serial);

  VarType Type() const;
  bool IsEmpty() const { return std::holds_alternative<std::monostate>(data_); }
  bool IsDouble() const { return std::holds_alternative<double>(data_); }
  bool IsString() const { return std::holds_alternative<std::string>(data_); }
  bool IsBoolean() const { return std::holds_alternative<bool>(data_); }
  bool IsError() const { return std::holds_alternative<CellError>(data_); }
  bool IsDate() const { return std::holds_alternative<DateSerial>(data_); }
  bool IsArray() const { return std::holds_alternative<std::shared_ptr<VariantArray>>(data_); }
  // Double or Date: the kinds that take part in arithmetic without conversion.
  bool IsNumeric() const { return IsDouble() || IsDate(); }

  // Accessors: the Variant must hold that kind (checked; a wrong kind throws
  // std::bad_variant_access). Number() also reads a Date as its serial.
  double Number() const;
  const std::string& String() const { return std::get<std::string>(data_); }
  bool Boolean() const { return std::get<bool>(data_); }
  CellError Error() const { return std::get<CellError>(data_); }
  double DateValue() const { return std::get<DateSerial>(data_).serial; }
  const VariantArray& Array() const;
  VariantArray& MutableArray();  // unshares the block first

  // Same kind and same value; strings compare case-sensitively, blocks cell by cell.
  friend bool operator==(const Variant& a, const Variant& b);

  // A readable rendering for test failures and logs: 1.5, "text", TRUE, #N/A,
  // Date(45000), {2x3}.
  std::string DebugString() const;

 private:
  struct DateSerial {
    double serial;
    bool operator==(const DateSerial&) const = default;
  };
  std::variant<std::monostate, double, std::string, bool, CellError, DateSerial, std::shared_ptr<VariantArray>> data_;
};

// A rectangular block of Variants indexed from 1, as the host's Value of a multi-cell
// range and the run time's two-dimensional arrays are.
class VariantArray {
 public:
  VariantArray() = default;
  VariantArray(long rows, long columns) : rows_(rows), columns_(columns), cells_(rows * columns) {}

  long Rows() const { return rows_; }
  long Columns() const { return columns_; }
  long Count() const { return rows_ * columns_; }

  // 1-based; out-of-range indices are a programming error (checked with assert).
  Variant& operator()(long row, long column);
  const Variant& operator()(long row, long column) const;

  // Keeps the values that still fit; new cells are Empty (the run time's ReDim Preserve
  // generalised to both dimensions).
  void Resize(long rows, long columns);

  friend bool operator==(const VariantArray&, const VariantArray&) = default;

 private:
  long rows_ = 0;
  long columns_ = 0;
  std::vector<Variant> cells_;  // row-major
};

}  // namespace platform
