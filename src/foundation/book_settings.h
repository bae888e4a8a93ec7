// Per-book settings kept as hidden defined names of a workbook or of one of its sheets,
// the mark of an account data sheet, and the technical-ID counter kept in the named cells
// techIDCounter and techIDDate of the book's technical sheet.
//
// A setting's value is the name's formula text: SetNamedValue stores "=" and the value
// (the empty value as "=FALSE"), so a value meant as a string arrives as a string
// constant (="2011 Mar"); sGetNamedValue gives the text back without its "=" and without
// the surrounding double quotes, so ="" reads back as "".
//
// No error frames: where a step ignores failures the comment says so; any other failure
// reaches the caller. Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "foundation/periods.h"
#include "platform/sheets/names.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

// True when the workbook's Names collection (sheet-level names included) has the name.
bool bNameExists(platform::Workbook& wkb, const std::string& sName);

// The Names collection that settings of `owner` live in: a workbook's or a sheet's own.
platform::Names NamesOf(platform::Workbook& owner);
platform::Names NamesOf(platform::Worksheet& owner);

// Stores `sValue` as the name's formula, creating the name hidden when missing; an
// existing name keeps its visibility. Failures after the formula is built are ignored:
// a setting that cannot be stored is left as it was.
void SetNamedValue(platform::Names owner, const std::string& sName, const std::string& sValue, bool bR1C1);
// The name's value without "=" and surrounding quotes; "" when the name is missing.
std::string sGetNamedValue(platform::Names owner, const std::string& sName, bool bR1C1);

// True when the sheet's own setIsAccSheet name has a value.
bool bIsAccountSheet(platform::Worksheet& ws);

// The technical-ID counter of the bound book (named cells of gwksTech).
class TechSheetCounterStore : public TechIDCounterStore {
 public:
  explicit TechSheetCounterStore(std::shared_ptr<platform::Worksheet> wksTech) : tech_(std::move(wksTech)) {}
  long lStoredDate() override;
  long lStoredCounter() override;
  // Unprotects the technical sheet when it is protected (it stays unprotected, as its
  // sheet type requires), then writes both cells.
  void Store(long lCounter, long lDate) override;

 private:
  std::shared_ptr<platform::Worksheet> tech_;
};

// The counter to use for `lDate` and storing it, on the bound book's technical sheet.
long lTechIDDay(long lDate);
long lGetTechIDCounter(long lDate);
void SetTechIDCounter(long lCounter, long lDate);

}  // namespace velmora
