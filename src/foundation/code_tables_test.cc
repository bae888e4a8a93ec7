#include "foundation/code_tables.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "platform/system/services.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

using platform::CellError;
using platform::Variant;

TEST(CodeTablesTest, AccountTypesRoundTripAndUnknownTextRaisesWithItsName) {
  for (long type : {atBanking, atCreditCard, atManual}) {
    EXPECT_EQ(enAccountTypeFromName(sAccountTypeName(type)), type) << type;
  }
  EXPECT_EQ(sAccountTypeName(atNone), "");
  EXPECT_EQ(sAccountTypeName(7), "");
  EXPECT_EQ(enAccountTypeFromName(""), atNone);
  try {
    enAccountTypeFromName("banking");  // case matters
    FAIL();
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), glHANDLED_ERROR);
    EXPECT_EQ(e.Description(), "Unknown account type 'banking'");
  }
}

TEST(CodeTablesTest, TransactionTypes) {
  struct Case {
    long type;
    const char* text;
  };
  const Case kCases[] = {{1, "Bank statement"}, {2, "Uncleared"}, {3, "Accrual"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(sTransactionTypeName(c.type), c.text);
    EXPECT_EQ(enTransactionTypeFromName(c.text), c.type);
  }
  EXPECT_EQ(sTransactionTypeName(0), "Error");
  EXPECT_EQ(sTransactionTypeName(4), "Error");
  EXPECT_EQ(enTransactionTypeFromName("Error"), 0);
  EXPECT_EQ(enTransactionTypeFromName("accrual"), 0);
}

TEST(CodeTablesTest, RowTypeCodesAndCaptions) {
  struct Case {
    long type;
    const char* code;
    const char* caption;
  };
  const Case kCases[] = {
      {rtNone, "", ""},
      {rtItem, "Item", "Category"},
      {rtHeader, "Header", "Group header"},
      {rtTotal1, "Total1", "Subtotal"},
      {rtTotal2, "Total2", "Group subtotal"},
      {rtTotal3, "Total3", "Running subtotal"},
      {rtUnallocated, "Unallocated", ""},
      {9, "", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(sISRowTypeCode(c.type), c.code) << c.type;
    EXPECT_EQ(sISRowTypeCaption(c.type), c.caption) << c.type;
    if (c.type <= rtUnallocated) {
      EXPECT_EQ(enISRowTypeFromCode(c.code), c.type) << c.type;
    }
  }
  EXPECT_EQ(enISRowTypeFromCode("Subtotal"), rtNone);  // captions are not codes
  EXPECT_EQ(enISRowTypeFromCode("item"), rtNone);
}

TEST(CodeTablesTest, WritingTypedFieldsClearsCellsForMarkers) {
  EXPECT_TRUE(vDoubleOrEmpty(-999999997.99).IsEmpty());
  EXPECT_EQ(vDoubleOrEmpty(0), Variant(0.0));
  EXPECT_TRUE(vLongOrEmpty(NULL_LONG).IsEmpty());
  EXPECT_EQ(vLongOrEmpty(-1), Variant(-1.0));
  EXPECT_TRUE(vStringOrEmpty("").IsEmpty());
  EXPECT_EQ(vStringOrEmpty("x"), Variant("x"));
}

TEST(CodeTablesTest, ReadingCellsIntoTypedFields) {
  const double evening = platform::DateSerial(2011, 5, 12) + platform::TimeSerial(20, 0, 0);
  struct Case {
    const char* label;
    Variant cell;
    bool marker;
    std::string text;
    double number;
    long whole;
  };
  const Case kCases[] = {
      {"empty with marker", Variant(), true, "", NULL_DOUBLE, NULL_LONG},
      {"empty without marker", Variant(), false, "", 0, 0},
      {"error value", Variant(CellError::NA), true, "", 0, 0},
      {"number", Variant(12.5), false, "12.5", 12.5, 12},
      {"half rounds to even", Variant(3.5), false, "3.5", 3.5, 4},
      {"numeric text", Variant("42"), true, "42", 42, 42},
      {"text that is no number", Variant("abc"), true, "abc", 0, 0},
      {"beyond the Long range", Variant(3e9), false, "3000000000", 3e9, 0},
      {"True", Variant(true), false, "True", -1, -1},
      {"evening date gives the next day", Variant::Date(evening), false, "5/12/2011 8:00:00 PM", evening,
       static_cast<long>(platform::DateSerial(2011, 5, 13))},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(sFromVariant(c.cell, c.marker), c.text) << c.label;
    EXPECT_EQ(dFromVariant(c.cell, c.marker), c.number) << c.label;
    EXPECT_EQ(lFromVariant(c.cell, c.marker), c.whole) << c.label;
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(CodeTablesTest, TodayIsTheClocksDateWithoutTime) {
  platform::FakeSystem fake;
  platform::SystemServices saved = gSystem;
  gSystem = fake.Services();
  fake.clock.Set(platform::LocalDateTimeSerial(2011, 5, 12, 23, 59, 59));
  EXPECT_EQ(lToday(), static_cast<long>(platform::DateSerial(2011, 5, 12)));
  fake.clock.AdvanceSeconds(1);  // midnight
  EXPECT_EQ(lToday(), static_cast<long>(platform::DateSerial(2011, 5, 13)));
  gSystem = saved;
}

}  // namespace
}  // namespace velmora
