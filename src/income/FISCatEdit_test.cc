// The category row dialog as the user drives it, on the Income Statement of a book from
// the real template: what it offers for one row and for mixed rows, when OK is
// available, what it reports, and rows moved as a block on the sheet and in the list.
#include "income/FISCatEdit.h"

#include <gtest/gtest.h>

#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/globals.h"
#include "income/income_test_support.h"
#include "platform/forms/ui_driver.h"

namespace velmora {
namespace {

class FISCatEditTest : public IncomeTest {
 protected:
  void SetUp() override {
    IncomeTest::SetUp();
    categories_ = Categories({{rtItem, "Salary"},
                              {rtHeader, "Home"},
                              {rtItem, "Rent"},
                              {rtItem, "Food"},
                              {rtTotal1, "Home total"},
                              {rtUnallocated, "Unallocated"}});
    ASSERT_TRUE(bBUWriteISCategories(categories_, 0));
    ActivateSheet(*gxlApp, gwksIncStat);
    gwksIncStat->Unprotect("");
    header_ = gwksIncStat->GetRange("ptrColumnCategories").Row();
  }

  // Shows the dialog on vRows and gives what it reports.
  struct Result {
    bool bOK = false;
    std::vector<long> vRows;
    std::shared_ptr<CISCategory> clsResult;
    long lChanges = 0;
  };
  Result Run(const std::vector<long>& vRows) {
    FISCatEdit frm;
    frm.Load();
    frm.SetParams(vRows, categories_, header_);
    frm.Show();
    Result r;
    frm.ReadResult(r.vRows, r.clsResult, r.lChanges);
    r.bOK = frm.bOK();
    return r;
  }
  std::vector<std::string> SheetCaptions() const {
    std::vector<std::string> v;
    for (long i = 1; i <= categories_->Count(); ++i) {
      const platform::Variant c = gwksIncStat->Cells(header_ + i, 1).Value();
      v.push_back(c.IsString() ? c.String() : "");
    }
    return v;
  }
  std::vector<std::string> ListCaptions() const {
    std::vector<std::string> v;
    for (const auto& c : *categories_) v.push_back(c->sCaption);
    return v;
  }
  static bool Enabled(platform::Form& f, const char* name) {
    return f.ControlAs<platform::CommandButton>(name).Enabled();
  }

  CollectionPtr<CISCategory> categories_;
  long header_ = 0;
};

// The blank row of an empty table has neither caption nor type: OK stays disabled, and
// the dialog opens on the caption instead of failing to focus the disabled OK.
TEST_F(FISCatEditTest, TheBlankRowOfAnEmptyTableOpensWithOKDisabled) {
  categories_ = Categories({{rtNone, ""}, {rtUnallocated, "Unallocated"}});
  ASSERT_TRUE(bBUWriteISCategories(categories_, 0));
  gwksIncStat->Unprotect("");
  Ui().ExpectDialog("Edit/Move Rows")
      .Inspect([](platform::Form& f) {
        EXPECT_FALSE(Enabled(f, "cmdOK"));
        EXPECT_EQ(f.ActiveControl()->Name(), "txtCaption");
      })
      .Click("cmdCancel");
  EXPECT_FALSE(Run({1}).bOK);
  Ui().Finish();
}

TEST_F(FISCatEditTest, OneRowOpensWithItsCaptionAndTypeAndNeedsACaptionUnlessItIsAGroupHeader) {
  Ui().ExpectDialog("Edit/Move Rows")
      .Inspect([](platform::Form& f) {
        EXPECT_EQ(f.ControlAs<platform::TextBox>("txtCaption").Text(), "Rent");
        EXPECT_EQ(f.ControlAs<platform::ComboBox>("cboType").Text(), "Category");
        EXPECT_EQ(f.ControlAs<platform::ComboBox>("cboType").ListCount(), 5);
        EXPECT_EQ(f.ActiveControl()->Name(), "txtCaption");
      })
      .SetText("txtCaption", "")
      .Inspect([](platform::Form& f) { EXPECT_FALSE(Enabled(f, "cmdOK")); })
      .Select("cboType", "Group header")
      .Inspect([](platform::Form& f) { EXPECT_TRUE(Enabled(f, "cmdOK")); })
      .Click("cmdOK");
  const Result r = Run({3});
  Ui().Finish();
  EXPECT_TRUE(r.bOK);
  EXPECT_EQ(r.lChanges, cecCaption | cecType);
  EXPECT_EQ(r.clsResult->enType, rtHeader);
  EXPECT_EQ(r.clsResult->sCaption, "");
  EXPECT_EQ(SheetCaptions()[2], "Rent") << "caption and type are the command's to apply";
}

// A category caption a cell would turn into a value is refused, as the list editor refuses
// it; a group header, which no transaction names, may carry it.
TEST_F(FISCatEditTest, ACategoryCaptionACellWouldNotKeepAsTextIsRefused) {
  Ui().ExpectDialog("Edit/Move Rows")
      .SetText("txtCaption", "#N/A")
      .Click("cmdOK")
      .ExpectMsgBox({.text = "Invalid category: \"#N/A\" - a cell would not keep this caption as a text.",
                     .style = platform::kVbExclamation,
                     .title = "Velmora Accounts"})
      .Click("cmdCancel");
  EXPECT_FALSE(Run({3}).bOK);
  Ui().ExpectDialog("Edit/Move Rows").SetText("txtCaption", "2026").Click("cmdOK");
  const Result r = Run({2});
  EXPECT_TRUE(r.bOK);
  EXPECT_EQ(r.clsResult->sCaption, "2026");
  // A caption a book already holds does not stand in the way of editing another row.
  categories_->Item(1)->sCaption = "2024";
  Ui().ExpectDialog("Edit/Move Rows").SetText("txtCaption", "Housing").Click("cmdOK");
  EXPECT_TRUE(Run({3}).bOK);
  Ui().Finish();
}

TEST_F(FISCatEditTest, MixedRowsOpenBlankWithOKFocusedAndOKWithoutChangesConfirmsNothing) {
  Ui().ExpectDialog("Edit/Move Rows")
      .Inspect([](platform::Form& f) {
        EXPECT_EQ(f.ControlAs<platform::TextBox>("txtCaption").Text(), "");
        EXPECT_EQ(f.ControlAs<platform::ComboBox>("cboType").ListIndex(), 0);
        EXPECT_EQ(f.ControlAs<platform::ComboBox>("cboType").Text(), "");
        EXPECT_TRUE(Enabled(f, "cmdOK"));
        EXPECT_EQ(f.ActiveControl()->Name(), "cmdOK");
      })
      .Click("cmdOK");
  const Result r = Run({4, 2});
  Ui().Finish();
  EXPECT_FALSE(r.bOK) << "nothing changed";
  EXPECT_EQ(r.vRows, (std::vector<long>{2, 4}));
}

TEST_F(FISCatEditTest, ACaptionTypedAndDeletedStillCountsAsChanged) {
  Ui().ExpectDialog("Edit/Move Rows")
      .SetText("txtCaption", "x")
      .SetText("txtCaption", "")
      .Inspect([](platform::Form& f) { EXPECT_FALSE(Enabled(f, "cmdOK")) << "several rows, caption emptied"; })
      .Click("cmdCancel");
  const Result r = Run({1, 3});
  Ui().Finish();
  EXPECT_FALSE(r.bOK);
  EXPECT_EQ(r.lChanges, cecCaption);
}

TEST_F(FISCatEditTest, ABlockMovesAsOneOnTheSheetAndInTheList) {
  Ui().ExpectDialog("Edit/Move Rows")
      .Inspect([](platform::Form& f) { EXPECT_FALSE(Enabled(f, "cmdDown")) << "directly above Unallocated"; })
      .Click("cmdUp")
      .Inspect([](platform::Form& f) {
        EXPECT_TRUE(Enabled(f, "cmdUp"));
        EXPECT_TRUE(Enabled(f, "cmdDown"));
      })
      .Click("cmdOK");
  const Result r = Run({3, 4, 5});
  Ui().Finish();
  EXPECT_TRUE(r.bOK) << "moves alone confirm";
  EXPECT_EQ(r.lChanges, cecMoved);
  EXPECT_EQ(r.vRows, (std::vector<long>{2, 3, 4}));
  const std::vector<std::string> kOrder = {"Salary", "Rent", "Food", "Home total", "Home", "Unallocated"};
  EXPECT_EQ(SheetCaptions(), kOrder);
  EXPECT_EQ(ListCaptions(), kOrder);
  EXPECT_EQ(categories_->Item(2)->lOrdNumber, 3) << "entries carry their data along";
  EXPECT_EQ(gxlApp->Selection()->Address(), "$" + std::to_string(header_ + 2) + ":$" + std::to_string(header_ + 4));
}

}  // namespace
}  // namespace velmora
