// Every gesture of the host's that a user makes with the add-in open, on every kind of
// sheet, in every state of the clipboard, ends in a result or a message box, never a
// run-time error; where a message refuses, every book is as it was. The sheets are those a
// person meets beside a real Accounts Book: a plain one, a protected one with unlocked and
// locked cells, a filtered one, an account sheet and a Breakdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "host/rent_breakdown_fixture.h"
#include "platform/forms/form.h"
#include "platform/forms/user_action.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/snapshot.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::GestureResult;
using platform::Variant;

// A user who takes whatever the screen offers least: the default button of a message box,
// the close box of a dialog, Cancel in a file dialog, no entry of a popup. The messages
// shown are kept.
class PlainUser : public platform::UiDriver {
 public:
  void ShowModal(platform::Form& form) override {
    for (int tries = 0; tries < 3 && form.Visible() && form.Loaded(); ++tries)
      platform::PerformUserAction(form, platform::UserAction::Close());
  }
  int MsgBox(const platform::MessageBoxRequest& request) override {
    messages.push_back(request.prompt);
    return request.DefaultAnswer();
  }
  std::optional<std::vector<std::string>> GetOpenFilename(const platform::OpenFileRequest&) override {
    return std::nullopt;
  }
  std::optional<int> ChoosePopupItem(const platform::PopupRequest&) override { return std::nullopt; }

  std::vector<std::string> messages;
};

// The add-in's message for its own paste that failed.
constexpr const char* kOwnPasteFailed =
    "Cannot perform the Paste operation.\r\nMake sure that you are applying it to editable cells.";

// The messages that refuse what the user asked: nothing may have changed after one.
bool Refuses(const std::string& message) {
  static const char* const kRefusals[] = {
      platform::kProtectedCellMessage,
      kOwnPasteFailed,
      "This can't be applied to the selected range",
      "There's a problem with this formula.",
      "This action won't work on multiple selections.",
      "The information cannot be pasted because the Copy area and the paste area are not the same size",
      "To do this, all the merged cells need to be the same size.",
  };
  return std::any_of(std::begin(kRefusals), std::end(kRefusals),
                     [&](const char* refusal) { return message.find(refusal) != std::string::npos; });
}

class EveryGestureTest : public RentBreakdownTest {
 protected:
  // The Accounts Book with its Breakdown of the Rent figure (rent_breakdown_fixture.h);
  // beside them a plain book with the same small table on three sheets: plain, protected
  // with B2:C6 unlocked, and filtered so that row 3 is hidden.
  void SetUp() override {
    RentBreakdownTest::SetUp();
    // The rows' input cells unlocked, as the add-in leaves the rows it adds.
    ASSERT_TRUE(bASReadSheetParams(account_, account_layout_));
    account_->Unprotect("");
    account_->Cells(account_layout_.lFirstRow + 1, account_layout_.lColDate)
        .Resize(3, account_layout_.lColComments - account_layout_.lColDate + 1)
        .SetLocked(false);
    ProtectSheetByType(account_, shtAccountData);

    plain_ = App().AddWorkbook();
    while (plain_->Worksheets().size() < 3) plain_->AddWorksheet();
    for (int i = 1; i <= 3; ++i) FillTable(*plain_->GetWorksheet(i));
    platform::Worksheet& locked = *plain_->GetWorksheet(2);
    locked.GetRange("B2:C6").SetLocked(false);
    locked.Protect();
    plain_->GetWorksheet(3)->GetRange("A1:C6").AutoFilter(1, Variant("<>b"));
    ASSERT_TRUE(plain_->GetWorksheet(3)->RowHidden(3));
    Ui().Finish();
  }

  // Name / Amount / Count over a, b, c, d, e with 10..50 and 1..5.
  static void FillTable(platform::Worksheet& sheet) {
    sheet.GetRange("A1").SetValue(Variant("Name"));
    sheet.GetRange("B1").SetValue(Variant("Amount"));
    sheet.GetRange("C1").SetValue(Variant("Count"));
    const char* const names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
      sheet.Cells(i + 2, 1).SetValue(Variant(names[i]));
      sheet.Cells(i + 2, 2).SetValue(Variant(10.0 * (i + 1)));
      sheet.Cells(i + 2, 3).SetValue(Variant(1.0 * (i + 1)));
    }
  }

  // A cell of the account table: its row counted from 1, its column by the layout.
  std::string AccountCell(int row, long TASSheetParams::*column) const {
    return account_->Cells(static_cast<int>(account_layout_.lFirstRow) + row, static_cast<int>(account_layout_.*column))
        .Address(false, false);
  }

  // Selects `address` on `sheet`, bringing its book and the sheet to the front.
  void SelectOn(platform::Worksheet& sheet, const std::string& address) {
    App().Activate(*sheet.Parent());
    ASSERT_EQ(User().ActivateSheet(sheet.Name()).error, "");
    ASSERT_EQ(User().SelectRange(address).error, "");
  }
  GestureResult PressOn(platform::Worksheet& sheet, const std::string& address, const std::string& key) {
    SelectOn(sheet, address);
    return User().PressKey(key);
  }

  // Every book the user sees, as it stands.
  std::vector<platform::WorkbookSnapshot> Books() {
    std::vector<platform::WorkbookSnapshot> books;
    for (const std::shared_ptr<platform::Workbook>& book : App().Workbooks())
      books.push_back(platform::WorkbookSnapshot::Take(*book));
    return books;
  }
  static std::vector<std::string> Changes(const std::vector<platform::WorkbookSnapshot>& before,
                                          const std::vector<platform::WorkbookSnapshot>& after) {
    if (before.size() != after.size()) return {"a book opened or closed"};
    std::vector<std::string> changes;
    for (size_t i = 0; i < before.size(); ++i) {
      const std::vector<std::string> differences = platform::Differences(before[i], after[i]);
      changes.insert(changes.end(), differences.begin(), differences.end());
    }
    return changes;
  }

  std::shared_ptr<platform::Workbook> plain_;
  TASSheetParams account_layout_;
};

TEST_F(EveryGestureTest, EndsInAResultOrAMessageAndARefusalChangesNothing) {
  struct Kind {
    const char* label;
    std::function<platform::Worksheet&()> sheet;
    std::function<std::string()> cells;  // the selection the gesture is made on
  };
  const Kind kKinds[] = {
      {"the plain sheet", [&]() -> platform::Worksheet& { return *plain_->GetWorksheet(1); }, [] { return "B3"; }},
      {"the protected sheet's unlocked cells", [&]() -> platform::Worksheet& { return *plain_->GetWorksheet(2); },
       [] { return "B3:C4"; }},
      {"the protected sheet's locked cells", [&]() -> platform::Worksheet& { return *plain_->GetWorksheet(2); },
       [] { return "A3:B4"; }},
      {"the filtered sheet", [&]() -> platform::Worksheet& { return *plain_->GetWorksheet(3); },
       [] { return "B2:B4"; }},
      {"an account sheet", [&]() -> platform::Worksheet& { return *account_; },
       [&] { return AccountCell(3, &TASSheetParams::lColDescription); }},
      {"a Breakdown", [&]() -> platform::Worksheet& { return *breakdown_; },
       [&] {
         return breakdown_
             ->Cells(static_cast<int>(breakdown_layout_.lHeaderRow) + 2,
                     static_cast<int>(breakdown_layout_.lDescriptionColumn))
             .Address(false, false);
       }},
  };
  struct State {
    const char* label;
    std::function<void()> make;
  };
  const State kStates[] = {
      {"nothing pending", [&] { App().SetCutCopyMode(false); }},
      {"a host copy", [&] { EXPECT_EQ(PressOn(*plain_->GetWorksheet(1), "A5:B5", "^c").error, ""); }},
      {"a host cut", [&] { EXPECT_EQ(PressOn(*plain_->GetWorksheet(1), "A6:B6", "^x").error, ""); }},
      {"the add-in's copy",
       [&] { EXPECT_EQ(PressOn(*account_, AccountCell(1, &TASSheetParams::lColDescription), "^c").error, ""); }},
      {"the add-in's copy after its paste",
       [&] {
         EXPECT_EQ(PressOn(*account_, AccountCell(1, &TASSheetParams::lColDescription), "^c").error, "");
         EXPECT_EQ(PressOn(*account_, AccountCell(2, &TASSheetParams::lColComments), "^v").error, "");
       }},
      {"another program's text", [&] { EXPECT_EQ(User().CopyFromOtherProgram("7\t8").error, ""); }},
      {"a copy whose book has closed",
       [&] {
         std::shared_ptr<platform::Workbook> gone = App().AddWorkbook();
         gone->GetWorksheet(1)->GetRange("A1:B1").SetValue(Variant(5.0));
         gone->SetSaved(true);
         EXPECT_EQ(PressOn(*gone->GetWorksheet(1), "A1:B1", "^c").error, "");
         EXPECT_TRUE(User().Close().done);
       }},
  };
  struct Gesture {
    const char* label;
    std::function<GestureResult()> make;
  };
  const Gesture kGestures[] = {
      {"typing", [&] { return User().Type("7"); }},
      {"Enter", [&] { return User().PressKey("~"); }},
      {"Del", [&] { return User().PressKey("{DEL}"); }},
      {"Ctrl+C", [&] { return User().PressKey("^c"); }},
      {"Ctrl+X", [&] { return User().PressKey("^x"); }},
      {"Ctrl+V", [&] { return User().PressKey("^v"); }},
      {"the Ribbon's Copy", [&] { return User().ExecuteRibbonCommand("Copy"); }},
      {"the Ribbon's Cut", [&] { return User().ExecuteRibbonCommand("Cut"); }},
      {"the Ribbon's Paste", [&] { return User().ExecuteRibbonCommand("Paste"); }},
      {"another program's text pasted",
       [&] {
         GestureResult copied = User().CopyFromOtherProgram("9\tx");
         return copied.error.empty() ? User().PressKey("^v") : copied;
       }},
      {"another program's formula the host cannot read pasted",
       [&] {
         GestureResult copied = User().CopyFromOtherProgram("7\t=1+");
         return copied.error.empty() ? User().PressKey("^v") : copied;
       }},
      {"Sort Ascending", [&] { return User().ExecuteRibbonCommand("SortAscendingExcel"); }},
      {"Sort Descending", [&] { return User().ExecuteRibbonCommand("SortDescendingExcel"); }},
      {"Undo", [&] { return User().Undo(); }},
  };
  for (const Kind& kind : kKinds) {
    for (const State& state : kStates) {
      for (const Gesture& gesture : kGestures) {
        SCOPED_TRACE(std::string(gesture.label) + " on " + kind.label + " with " + state.label);
        PlainUser user;
        {
          platform::ScopedUiDriver screen(user);
          state.make();
          SelectOn(kind.sheet(), kind.cells());
          user.messages.clear();
          const std::vector<platform::WorkbookSnapshot> before = Books();
          GestureResult result;
          try {
            result = gesture.make();
          } catch (const std::exception& e) {
            ADD_FAILURE() << "an exception left the gesture: " << e.what();
          }
          EXPECT_EQ(result.error, "") << result.Text();
          if (std::any_of(user.messages.begin(), user.messages.end(), Refuses)) {
            std::vector<std::string> changes = Changes(before, Books());
            // The add-in's own paste that fails part way says so once, and the Undo it
            // recorded takes back what it wrote.
            if (!changes.empty() &&
                std::find(user.messages.begin(), user.messages.end(), kOwnPasteFailed) != user.messages.end()) {
              EXPECT_EQ(User().Undo().error, "");
              changes = Changes(before, Books());
            }
            EXPECT_EQ(changes, std::vector<std::string>{}) << result.Text();
          }
        }
        // Each case starts from the books as they were made.
        TearDown();
        SetUp();
      }
    }
  }
}

}  // namespace
}  // namespace velmora
