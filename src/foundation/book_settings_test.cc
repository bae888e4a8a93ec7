#include "foundation/book_settings.h"

#include <gtest/gtest.h>

#include "foundation/test_host.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

class BookSettingsTest : public HostTest {};

TEST_F(BookSettingsTest, ValuesRoundTripThroughHiddenNames) {
  struct Case {
    const char* label;
    std::string written;
    std::string stored;  // RefersTo
    std::string read;
  };
  const Case kCases[] = {
      {"empty becomes FALSE", "", "=FALSE", "FALSE"},
      {"number", "12", "=12", "12"},
      {"string constant", "=\"2011 Mar\"", "=\"2011 Mar\"", "2011 Mar"},
      {"empty string constant", "=\"\"", "=\"\"", ""},
      {"one-character string constant", "=\"x\"", "=\"x\"", "x"},
      {"inner quotes stay doubled", "=\"a\"\"b\"", "=\"a\"\"b\"", "a\"\"b"},
      {"reference", "=Sheet1!$A$1", "=Sheet1!$A$1", "Sheet1!$A$1"},
  };
  for (const auto& c : kCases) {
    SetNamedValue(NamesOf(*book_), "setTest", c.written, false);
    auto name = book_->WorkbookNames().Find("setTest");
    ASSERT_NE(name, nullptr) << c.label;
    EXPECT_EQ(name->RefersTo(), c.stored) << c.label;
    EXPECT_FALSE(name->Visible()) << c.label;
    EXPECT_EQ(sGetNamedValue(NamesOf(*book_), "setTest", false), c.read) << c.label;
  }
}

TEST_F(BookSettingsTest, ExistingNameKeepsItsVisibilityAndMissingReadsEmpty) {
  book_->WorkbookNames().Add("setShown", "=1", true);
  SetNamedValue(NamesOf(*book_), "setShown", "2", false);
  EXPECT_TRUE(book_->WorkbookNames().Find("setShown")->Visible());
  EXPECT_EQ(sGetNamedValue(NamesOf(*book_), "setShown", false), "2");
  EXPECT_EQ(sGetNamedValue(NamesOf(*book_), "setMissing", false), "");
  EXPECT_TRUE(bNameExists(*book_, "setShown"));
  EXPECT_FALSE(bNameExists(*book_, "setMissing"));
}

TEST_F(BookSettingsTest, R1C1FormsAreUsedWhenAsked) {
  SetNamedValue(NamesOf(*book_), "ptrX", "=Sheet1!R2C3", true);
  EXPECT_EQ(book_->WorkbookNames().Find("ptrX")->RefersTo(), "=Sheet1!$C$2");
  EXPECT_EQ(sGetNamedValue(NamesOf(*book_), "ptrX", true), "Sheet1!R2C3");
}

TEST_F(BookSettingsTest, AnAccountSheetIsMarkedBySheetLevelName) {
  auto ws = Sheet(2);
  EXPECT_FALSE(bIsAccountSheet(*ws));
  SetNamedValue(NamesOf(*ws), "setIsAccSheet", "=TRUE", false);
  EXPECT_TRUE(bIsAccountSheet(*ws));
  EXPECT_FALSE(bIsAccountSheet(*Sheet(1))) << "the name belongs to its sheet only";
}

TEST_F(BookSettingsTest, TechIdCounterLivesInNamedCellsAndRestartsEachDay) {
  gwksTech = Sheet(3);
  book_->WorkbookNames().Add("techIDCounter", "=Sheet3!$B$1");
  book_->WorkbookNames().Add("techIDDate", "=Sheet3!$B$2");
  gwksTech->Protect("");
  const long day = static_cast<long>(platform::DateSerial(2011, 5, 12));
  long counter = lGetTechIDCounter(day);
  EXPECT_EQ(counter, 0);
  EXPECT_FALSE(gwksTech->ProtectContents()) << "the technical sheet is left unprotected";
  EXPECT_EQ(sNewTechID(day, counter, false), "M20110512000000");
  EXPECT_EQ(sNewTechID(day, counter, true), "A20110512000001");
  SetTechIDCounter(counter, day);
  EXPECT_EQ(gwksTech->Cells(1, 2).Value(), platform::Variant(2L));
  EXPECT_EQ(lGetTechIDCounter(day), 2) << "same day continues";
  EXPECT_EQ(lGetTechIDCounter(day + 1), 0) << "a new day starts again";
  EXPECT_EQ(gwksTech->Cells(2, 2).Value(), platform::Variant(day + 1));
}

}  // namespace
}  // namespace velmora
