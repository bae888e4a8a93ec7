#include "foundation/code_tables.h"

#include <array>
#include <cmath>

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

constexpr std::array<std::string_view, 3> kAccountTypeNames = {"Banking", "Credit card", "Manual"};
constexpr std::array<std::string_view, 3> kTransactionTypeNames = {"Bank statement", "Uncleared", "Accrual"};
constexpr std::array<std::string_view, 7> kISRowTypeCodes = {"",       "Item",   "Header",     "Total1",
                                                             "Total2", "Total3", "Unallocated"};
constexpr std::array<std::string_view, 7> kISRowTypeCaptions = {
    "", "Category", "Group header", "Subtotal", "Group subtotal", "Running subtotal", ""};

}  // namespace

std::string sAccountTypeName(long enType) {
  if (enType < atBanking || enType > atManual) return "";
  return std::string(kAccountTypeNames[enType]);
}

long enAccountTypeFromName(std::string_view sType) {
  for (long i = atBanking; i <= atManual; ++i) {
    if (sType == kAccountTypeNames[i]) return i;
  }
  if (sType.empty()) return atNone;
  Raise(glHANDLED_ERROR, "Unknown account type '" + std::string(sType) + "'");
}

std::string sTransactionTypeName(long enType) {
  if (enType < ttBankStatement || enType > ttAccrual) return "Error";
  return std::string(kTransactionTypeNames[enType - 1]);
}

long enTransactionTypeFromName(std::string_view sType) {
  for (long i = ttBankStatement; i <= ttAccrual; ++i) {
    if (sType == kTransactionTypeNames[i - 1]) return i;
  }
  return 0;
}

std::string sISRowTypeCode(long enType) {
  if (enType < rtNone || enType > rtUnallocated) return "";
  return std::string(kISRowTypeCodes[enType]);
}

long enISRowTypeFromCode(std::string_view sCode) {
  for (long i = rtItem; i <= rtUnallocated; ++i) {
    if (sCode == kISRowTypeCodes[i]) return i;
  }
  return rtNone;
}

std::string sISRowTypeCaption(long enType) {
  if (enType < rtNone || enType > rtUnallocated) return "";
  return std::string(kISRowTypeCaptions[enType]);
}

long lToday() {
  if (gSystem.clock == nullptr) Raise(91, "Object variable or With block variable not set");
  return static_cast<long>(std::floor(gSystem.clock->Date()));
}

platform::Variant vDoubleOrEmpty(double dValue) {
  if (dValue == NULL_DOUBLE) return {};
  return dValue;
}

platform::Variant vLongOrEmpty(long lValue) {
  if (lValue == NULL_LONG) return {};
  return lValue;
}

platform::Variant vStringOrEmpty(const std::string& sValue) {
  if (sValue.empty()) return {};
  return sValue;
}

platform::Variant vDateOrEmpty(long lDate) {
  if (lDate == NULL_LONG) return {};
  return platform::Variant::Date(static_cast<double>(lDate));
}

std::string sFromVariant(const platform::Variant& vCell, bool /*bEmptyAsMarker*/) {
  if (vCell.IsError() || vCell.IsEmpty()) return "";
  return platform::CStr(vCell);
}

double dFromVariant(const platform::Variant& vCell, bool bEmptyAsMarker) {
  double result = 0;
  if (!vCell.IsError()) {
    try {
      result = platform::CDbl(vCell);
    } catch (const platform::HostError&) {
      // A cell that holds no number reads as 0: the typed record has no other way to say so.
      result = 0;
    }
  }
  if (vCell.IsEmpty() && bEmptyAsMarker) result = NULL_DOUBLE;
  return result;
}

long lFromVariant(const platform::Variant& vCell, bool bEmptyAsMarker) {
  long result = 0;
  if (!vCell.IsError()) {
    try {
      result = platform::CLng(vCell);
    } catch (const platform::HostError&) {
      // Not a number, or outside the Long range: reads as 0, as for dFromVariant.
      result = 0;
    }
  }
  if (vCell.IsEmpty() && bEmptyAsMarker) result = NULL_LONG;
  return result;
}

}  // namespace velmora
