// Periods and technical IDs, two small services the whole system shares.
//
// A period number is year × 12 + month index, the month index being 0 for January (24000
// is January 2000). A period name is the four-digit year, one space and the month's
// three-letter name from gsMonthNames, for example "2011 Mar". A period is named by its
// last month; durations count months, DURATION_ALL standing for all of them.
//
// A technical ID marks every transaction and adjustment row: "A" (created from a bank
// statement) or "M" (entered by the user), the day as yyyymmdd and the day's counter as at
// least six digits, for example M20110512000007. The counter restarts every day; where it
// is kept (named cells of the technical sheet in a book) is behind TechIDCounterStore.
//
// Not thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The period number of a period name; -1 when the text is no period name. The text must
// be eight characters long; its first four are the year, its last three a month name
// compared without regard to case; the fifth is not examined.
long lPeriodFromName(std::string_view sPeriod);

// The period name of a period number; "" for numbers below 1.
std::string sPeriodName(long lPeriod);

// Where a book keeps the counter of technical IDs and the day it belongs to.
class TechIDCounterStore {
 public:
  virtual ~TechIDCounterStore() = default;
  virtual long lStoredDate() = 0;     // the day of the stored counter (date serial)
  virtual long lStoredCounter() = 0;  // the number of the next ID of that day
  virtual void Store(long lCounter, long lDate) = 0;
};

// The day new IDs carry on `lDate`: the stored counter's day when it is later (the clock
// was set back, or the book was edited elsewhere on a later day), since the counter
// belongs to that day and IDs of `lDate` may already have used its numbers; otherwise
// `lDate`.
long lTechIDDay(long lDate, TechIDCounterStore& store);
// The counter to use for `lDate`: the stored one when the stored day is not earlier;
// otherwise 0, stored with the new day.
long lGetTechIDCounter(long lDate, TechIDCounterStore& store);
void SetTechIDCounter(long lCounter, long lDate, TechIDCounterStore& store);

// A new technical ID for day `lDate`; advances `lCounter` by one. Counters above 999999
// give longer IDs: the system does not cap them.
std::string sNewTechID(long lDate, long& lCounter, bool bAutomatic);

}  // namespace velmora
