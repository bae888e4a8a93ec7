#include "foundation/periods.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundation/globals.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

// "0000"-style formatting of the run time: at least `digits` digits, the sign in front.
std::string FormatDigits(long value, int digits) {
  if (value < 0) return "-" + fmt::format("{:0{}d}", -static_cast<long long>(value), digits);
  return fmt::format("{:0{}d}", value, digits);
}

}  // namespace

long lPeriodFromName(std::string_view sPeriod) {
  if (sPeriod.size() != 8) return -1;

  // The year converts as the run time converts a text to a whole number; a text that does
  // not convert means no year.
  long year = -1;
  try {
    year = platform::CLng(platform::Variant(sPeriod.substr(0, 4)));
  } catch (const platform::HostError&) {
    return -1;
  }

  std::string_view month = sPeriod.substr(5, 3);
  for (long index = 0; index < 12; ++index) {
    if (platform::EqualsFoldingCase(month, gsMonthNames[index])) return year * 12 + index;
  }
  return -1;
}

std::string sPeriodName(long lPeriod) {
  if (lPeriod < 1) return "";
  return FormatDigits(lPeriod / 12, 4) + " " + gsMonthNames[lPeriod % 12];
}

long lTechIDDay(long lDate, TechIDCounterStore& store) { return std::max(lDate, store.lStoredDate()); }

long lGetTechIDCounter(long lDate, TechIDCounterStore& store) {
  if (store.lStoredDate() >= lDate) return store.lStoredCounter();
  SetTechIDCounter(0, lDate, store);
  return 0;
}

void SetTechIDCounter(long lCounter, long lDate, TechIDCounterStore& store) { store.Store(lCounter, lDate); }

std::string sNewTechID(long lDate, long& lCounter, bool bAutomatic) {
  int year = 0, month = 0, day = 0;
  platform::SplitDateSerial(lDate, &year, &month, &day);
  std::string id = bAutomatic ? "A" : "M";
  id += FormatDigits(year, 4) + FormatDigits(month, 2) + FormatDigits(day, 2) + FormatDigits(lCounter, 6);
  ++lCounter;
  return id;
}

}  // namespace velmora
