// A fixture for the tests of the Income Statement: a book from the real template, bound
// by the add-in, and a way to give its Income Statement a category table and period
// columns by hand, as the category and period writers would leave them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/collection.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/report_records.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "platform/sheets/range.h"
#include "testing/subsystem_fixture.h"

namespace velmora {

// A category list of (type, caption) entries in table order.
inline CollectionPtr<CISCategory> Categories(const std::vector<std::pair<long, std::string>>& rows) {
  auto list = NewCollection<CISCategory>();
  for (const auto& [type, caption] : rows) {
    auto category = std::make_shared<CISCategory>();
    category->enType = type;
    category->sCaption = caption;
    category->lOrdNumber = list->Count() + 1;
    list->Add(category);
  }
  return list;
}

// Gives the book the time range lFirst to lLast: its first and last month below
// ptrPeriods, under lstPeriods, as the time-range command leaves them.
inline void SetBookTimeRange(const std::shared_ptr<platform::Workbook>& book, long lFirst, long lLast) {
  auto lists = book->GetWorksheet(gwksLists->Name());
  lists->Unprotect("");
  lists->Cells(2, 1).SetConstant(platform::Variant(sPeriodName(lLast)));
  lists->Cells(3, 1).SetConstant(platform::Variant(sPeriodName(lFirst)));
  book->WorkbookNames().Item("lstPeriods")->SetRefersTo("='" + lists->Name() + "'!$A$2:$A$3");
  ProtectSheetByType(lists, shtLists);
}

class IncomeTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    ASSERT_EQ(gwkbAccountsBook, book_);
  }

  // Gives the Income Statement one row per entry between the header row and the rows
  // below Unallocated, the entry's caption in the categories column, and `periods`
  // one-month period columns named from 2026 Jan on, with every other period cell
  // emptied. Leaves the sheet unprotected.
  void SetUpTable(const CollectionPtr<CISCategory>& categories, int periods) {
    auto is = gwksIncStat;
    is->Unprotect("");
    const long header = is->GetRange("ptrColumnCategories").Row();
    const long rows = is->GetRange("ptrRowUnallocated").Row() - header;
    const long wanted = categories->Count();
    if (rows < wanted) is->InsertRows(header + 1, wanted - rows);
    if (rows > wanted) is->DeleteRows(header + 1, rows - wanted);
    for (long i = 1; i <= wanted; ++i)
      is->Cells(header + i, 1).SetConstant(platform::Variant(categories->Item(i)->sCaption));
    const long last = is->GetRange("ptrRowBalanceCF").Row();
    is->GetRange(is->Cells(header - 2, 2), is->Cells(last, 30)).Clear();
    for (int c = 1; c <= periods; ++c)
      is->Cells(header, 1 + c).SetConstant(platform::Variant(sPeriodName(lPeriodFromName("2026 Jan") + c - 1)));
  }

  std::shared_ptr<platform::Workbook> book_;
};

}  // namespace velmora
