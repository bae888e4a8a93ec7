// The category list editor driven as the user drives it: adding, renaming and deleting
// captions in place, the caption rules, and the editor's own undo; what it hands back.
#include "income/FAddCategory.h"

#include "foundation/window_support.h"
#include "income/income_test_support.h"
#include "platform/forms/ui_driver.h"

namespace velmora {
namespace {

using Strings = std::vector<std::string>;

class FAddCategoryTest : public IncomeTest {
 protected:
  static CollectionPtr<CISCategory> Sample() {
    return Categories(
        {{rtHeader, "Income"}, {rtItem, "Salary"}, {rtItem, "Food"}, {rtItem, "Rent"}, {rtUnallocated, "Unallocated"}});
  }
  static Strings Items(const platform::Form& form) {
    const auto& lsv = form.ControlAs<platform::ListView>("lsvCats");
    Strings v;
    for (int i = 1; i <= lsv.ItemCount(); ++i) v.push_back(lsv.Item(i).Text() + "|" + lsv.Item(i).Key());
    return v;
  }
  // Shows the editor over Sample() and hands back what it returns after the script.
  CollectionPtr<CISCategory> Run(bool bExpectOK) {
    FAddCategory frm;
    LoadFormOverExcel(frm);
    frm.SetCategories(Sample());
    frm.Show();
    Ui().Finish();
    EXPECT_EQ(frm.bOK(), bExpectOK);
    auto result = frm.GetNewCategories();
    frm.Unload();
    return result;
  }
  static Strings Result(const CollectionPtr<CISCategory>& col) {
    Strings v;
    for (const auto& c : *col) v.push_back(c->sCaption + "|" + std::to_string(c->lOrdNumber));
    return v;
  }
};

TEST_F(FAddCategoryTest, EditsAreHandedBackWithTheirOriginAndTheEditorsUndoTakesThemBack) {
  Ui().ExpectDialog("Add/Edit Categories")
      .Inspect([](platform::Form& form) {
        EXPECT_EQ(Items(form), (Strings{"Salary|old2", "Food|old3", "Rent|old4"}));
        EXPECT_FALSE(form.ControlAs<platform::CommandButton>("cmdUndo").Enabled());
      })
      .Click("cmdAdd")
      .EditLabel("lsvCats", "Gifts")
      .Select("lsvCats", "Food")
      .PressKey("lsvCats", 113)  // F2
      .EditLabel("lsvCats", "Groceries")
      .Select("lsvCats", "Rent")
      .PressKey("lsvCats", 46)  // Delete
      .Inspect([](platform::Form& form) {
        EXPECT_EQ(Items(form), (Strings{"Salary|old2", "Groceries|old3", "Gifts|"}));
        EXPECT_TRUE(form.ControlAs<platform::CommandButton>("cmdUndo").Enabled());
      })
      .PressKey("lsvCats", 'Z', platform::kCtrlMask)
      .Inspect([](platform::Form& form) {
        EXPECT_EQ(Items(form), (Strings{"Salary|old2", "Groceries|old3", "Rent|old4", "Gifts|"}));
      })
      .Click("cmdUndo")
      .Click("cmdUndo")
      .Inspect([](platform::Form& form) {
        EXPECT_EQ(Items(form), (Strings{"Salary|old2", "Food|old3", "Rent|old4"}));
        EXPECT_FALSE(form.ControlAs<platform::CommandButton>("cmdUndo").Enabled());
      })
      // A double click starts the edit on the timer's tick.
      .Select("lsvCats", "Salary")
      .DblClick("lsvCats")
      .FireTimer("tmrTimer")
      .EditLabel("lsvCats", "Wages")
      .Click("cmdAdd")
      .EditLabel("lsvCats", "Salary")
      .Click("cmdOK");
  // A deleted caption typed again is a new category; the old one counts as deleted.
  EXPECT_EQ(Result(Run(true)), (Strings{"Wages|2", "Food|3", "Rent|4", "Salary|0"}));
}

TEST_F(FAddCategoryTest, CaptionsFollowTheRulesOfTheCategoryRowDialog) {
  struct Case {
    const char* typed;
    const char* message;  // "" when the text is taken or refused silently
  } const kCases[] = {
      {"SALARY", "Duplicate category: SALARY"},
      {"=1+1", "The caption can not start with \"=\""},
      {"unallocated", "Invalid category: \"unallocated\" - the caption is reserved for unallocated transactions."},
      // A cell would hold a number, a truth value or an error value, never this caption.
      {"2024", "Invalid category: \"2024\" - a cell would not keep this caption as a text."},
      {"TRUE", "Invalid category: \"TRUE\" - a cell would not keep this caption as a text."},
      {"#N/A", "Invalid category: \"#N/A\" - a cell would not keep this caption as a text."},
      {"12.50", "Invalid category: \"12.50\" - a cell would not keep this caption as a text."},
      {"", ""},      // an existing caption cannot be emptied
      {"FOOD", ""},  // its own caption in other letter case is a change
  };
  Ui().ExpectDialog("Add/Edit Categories");
  for (const Case& c : kCases) {
    Ui().Select("lsvCats", "Food").Click("cmdEdit").EditLabel("lsvCats", c.typed);
    if (*c.message != '\0')
      Ui().ExpectMsgBox({.text = c.message, .style = platform::kVbExclamation, .title = "Velmora Accounts"});
  }
  Ui().Inspect([](platform::Form& form) {
        EXPECT_EQ(Items(form), (Strings{"Salary|old2", "FOOD|old3", "Rent|old4"}));
      })
      // An added item left empty goes again, leaving no undo step.
      .Click("cmdAdd")
      .CancelLabelEdit("lsvCats")
      .Inspect([](platform::Form& form) { EXPECT_EQ(Items(form).size(), 3u); })
      .Click("cmdUndo")
      .Inspect([](platform::Form& form) {
        EXPECT_EQ(Items(form), (Strings{"Salary|old2", "Food|old3", "Rent|old4"}));
        EXPECT_FALSE(form.ControlAs<platform::CommandButton>("cmdUndo").Enabled());
      })
      // Deleting every item greys Edit and Delete.
      .Click("cmdDelete")
      .Click("cmdDelete")
      .Click("cmdDelete")
      .Inspect([](platform::Form& form) {
        EXPECT_FALSE(form.ControlAs<platform::CommandButton>("cmdEdit").Enabled());
        EXPECT_FALSE(form.ControlAs<platform::CommandButton>("cmdDelete").Enabled());
      })
      .PressEsc();
  Run(false);
}

}  // namespace
}  // namespace velmora
