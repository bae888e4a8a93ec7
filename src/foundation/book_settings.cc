#include "foundation/book_settings.h"

#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"

namespace velmora {

bool bNameExists(platform::Workbook& wkb, const std::string& sName) {
  return wkb.WorkbookNames().Find(sName) != nullptr;
}

platform::Names NamesOf(platform::Workbook& owner) { return owner.WorkbookNames(); }
platform::Names NamesOf(platform::Worksheet& owner) { return owner.SheetNames(); }

void SetNamedValue(platform::Names owner, const std::string& sName, const std::string& sValue, bool bR1C1) {
  std::string formula;
  if (sValue.empty()) {
    formula = "=FALSE";
  } else if (sValue.front() != '=') {
    formula = "=" + sValue;
  } else {
    formula = sValue;
  }
  // A setting that the host refuses is not worth failing the command for.
  IgnoreErrors([&] {
    std::shared_ptr<platform::Name> name = owner.Find(sName);
    if (name) {
      if (bR1C1) {
        name->SetRefersToR1C1(formula);
      } else {
        name->SetRefersTo(formula);
      }
    } else if (bR1C1) {
      owner.AddR1C1(sName, formula, false);
    } else {
      owner.Add(sName, formula, false);
    }
  });
}

std::string sGetNamedValue(platform::Names owner, const std::string& sName, bool bR1C1) {
  std::shared_ptr<platform::Name> name;
  IgnoreErrors([&] { name = owner.Find(sName); });
  if (!name) return "";
  std::string text = bR1C1 ? name->RefersToR1C1() : name->RefersTo();
  if (text.size() > 1 && text.front() == '=') text.erase(0, 1);
  // At least two characters, so that a stored ="" reads back as the empty text.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

bool bIsAccountSheet(platform::Worksheet& ws) {
  return !sGetNamedValue(ws.SheetNames(), "setIsAccSheet", false).empty();
}

long TechSheetCounterStore::lStoredDate() { return lFromVariant(Deref(tech_).GetRange("techIDDate").Value(), false); }
long TechSheetCounterStore::lStoredCounter() {
  return lFromVariant(Deref(tech_).GetRange("techIDCounter").Value(), false);
}

void TechSheetCounterStore::Store(long lCounter, long lDate) {
  if (Deref(tech_).ProtectContents()) tech_->Unprotect("");
  tech_->GetRange("techIDCounter").SetValue(platform::Variant(lCounter));
  tech_->GetRange("techIDDate").SetValue(platform::Variant(lDate));
}

long lTechIDDay(long lDate) {
  TechSheetCounterStore store(gwksTech);
  return lTechIDDay(lDate, store);
}

long lGetTechIDCounter(long lDate) {
  TechSheetCounterStore store(gwksTech);
  return lGetTechIDCounter(lDate, store);
}

void SetTechIDCounter(long lCounter, long lDate) {
  TechSheetCounterStore store(gwksTech);
  SetTechIDCounter(lCounter, lDate, store);
}

}  // namespace velmora
