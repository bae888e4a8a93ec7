// A Variant is the one value type of the host model: what a cell holds, what a formula
// computes, and what the object model hands back when a range is read. It has the kinds
// the desktop spreadsheet's run time knows for cell data: Empty, Double, String, Boolean,
// an error value, a Date (a serial number of days since 1899-12-30, the fraction being the
// time of day) and a 1-based two-dimensional block of Variants.
//
// A Variant is a value: copying one copies its text or block (the storage is shared, a
// text always and a block until one of the copies is changed, so handing a value around
// costs nothing). A Variant takes two words. Conversions with the run time's semantics
// (CStr, CDbl, ...) live in conversions.h, not here.
//
// Not thread-safe, but copies of one value may be made and dropped on several threads
// at once (a book is read on several).
#pragma once

#include <atomic>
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
  Variant(double value) : type_(VarType::Double) { payload_.number = value; }
  Variant(int value) : Variant(static_cast<double>(value)) {}
  Variant(long value) : Variant(static_cast<double>(value)) {}
  Variant(long long value) : Variant(static_cast<double>(value)) {}
  Variant(bool value) : type_(VarType::Boolean) { payload_.boolean = value; }
  Variant(std::string value) : type_(VarType::String) { payload_.text = new SharedText(std::move(value)); }
  Variant(std::string_view value) : Variant(std::string(value)) {}
  Variant(const char* value) : Variant(std::string(value)) {}
  Variant(CellError error) : type_(VarType::Error) { payload_.error = error; }
  Variant(VariantArray block);

  Variant(const Variant& other) : payload_(other.payload_), type_(other.type_) { Share(); }
  Variant(Variant&& other) noexcept : payload_(other.payload_), type_(other.type_) { other.type_ = VarType::Empty; }
  Variant& operator=(const Variant& other) {
    Variant copy(other);
    Swap(copy);
    return *this;
  }
  Variant& operator=(Variant&& other) noexcept {
    Variant moved(std::move(other));
    Swap(moved);
    return *this;
  }
  ~Variant() { Release(); }

  // A date or time: days since 1899-12-30, the fraction being the time of day.
  static Variant Date(double serial);

  VarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::Empty; }
  bool IsDouble() const { return type_ == VarType::Double; }
  bool IsString() const { return type_ == VarType::String; }
  bool IsBoolean() const { return type_ == VarType::Boolean; }
  bool IsError() const { return type_ == VarType::Error; }
  bool IsDate() const { return type_ == VarType::Date; }
  bool IsArray() const { return type_ == VarType::Array; }
  // Double or Date: the kinds that take part in arithmetic without conversion.
  bool IsNumeric() const { return IsDouble() || IsDate(); }

  // Accessors: the Variant must hold that kind (checked; a wrong kind throws
  // std::bad_variant_access). Number() also reads a Date as its serial.
  double Number() const {
    if (!IsNumeric()) throw std::bad_variant_access();
    return payload_.number;
  }
  const std::string& String() const {
    if (!IsString()) throw std::bad_variant_access();
    return payload_.text->text;
  }
  bool Boolean() const {
    if (!IsBoolean()) throw std::bad_variant_access();
    return payload_.boolean;
  }
  CellError Error() const {
    if (!IsError()) throw std::bad_variant_access();
    return payload_.error;
  }
  double DateValue() const {
    if (!IsDate()) throw std::bad_variant_access();
    return payload_.number;
  }
  const VariantArray& Array() const;
  VariantArray& MutableArray();  // unshares the block first

  // Same kind and same value; strings compare case-sensitively, blocks cell by cell.
  friend bool operator==(const Variant& a, const Variant& b);

  // A readable rendering for test failures and logs: 1.5, "text", TRUE, #N/A,
  // Date(45000), {2x3}.
  std::string DebugString() const;

 private:
  // A text or a block is held once, for every copy, and never changes while shared: a
  // cell's value is most of a sheet's memory, and two words per value (rather than a
  // string's four and a kind) keep a large sheet small. The count is atomic because
  // books are read on several threads, each copying the values it decodes.
  struct Shared {
    std::atomic<uint32_t> owners{1};
  };
  struct SharedText : Shared {
    explicit SharedText(std::string t) : text(std::move(t)) {}
    std::string text;
  };
  struct SharedBlock;
  union Payload {
    double number;  // a Double, or a Date's serial
    bool boolean;
    CellError error;
    SharedText* text;
    SharedBlock* block;
    Shared* shared;
  };

  bool HoldsShared() const { return type_ == VarType::String || type_ == VarType::Array; }
  void Share() const {
    if (HoldsShared()) payload_.shared->owners.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() {
    if (HoldsShared() && payload_.shared->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy();
  }
  void Destroy();  // the last owner's
  void Swap(Variant& other) noexcept {
    std::swap(payload_, other.payload_);
    std::swap(type_, other.type_);
  }

  Payload payload_{};
  VarType type_ = VarType::Empty;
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
