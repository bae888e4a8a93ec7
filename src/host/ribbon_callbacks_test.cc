/*
 * Tests the Ribbon callbacks on a small fixture. SetUp swaps the global system services for a fake
 * and fills the sheet-type and command tables. Each test then sets glSheetType, calls a callback
 * (often through Ask) and compares the answer. TearDown restores the services and clears the
 * tables, glSheetType and gRibbonUI, so no test sees another's state. The cases cover label and
 * keytip derivation, the menu XML for each sheet kind and its escaping, the menu getters, errors
 * for a kind outside the table or a missing image, and repurposed commands.
 */
#include "host/ribbon_callbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "platform/office/ribbon.h"
#include "platform/system/services.h"

namespace velmora {
namespace {

using platform::Variant;

// Every expected menu XML starts with this tag; each case appends its buttons, each ended by
// "\r\n", and then "</menu>".
const std::string kOpen = "<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">";

// Three sheet kinds: none (0), Income Statement (1, matched by its first code) and an
// account data sheet (2, matched by its second code only).
class RibbonCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real services are kept here for TearDown; until then, resource lookups go to system_,
    // whose resources a test can add.
    saved_system_ = gSystem;
    gSystem = system_.Services();
    gaSheetTypes = {
        {0, "", "", "Sheet", false, "", "imgSheet"},
        {1, "", "wksIncomeStatement", "Income Statement", true, "", "IMGSHEETIS"},
        {2, "", "wksNotUsed", "Transactions", true, "wksAccountData", "imgsheetd"},
    };
    // The fields of a row, as the expected XML shows them, are caption, id, image, sheet codes,
    // enabled, a flag, screentip and supertip. Breakdown, whose flag is true, is the button with a
    // separator before it. Row 0 is empty and appears in no menu.
    gaCommands = {
        {},
        {"&New Accounts Book", "rxNewBook", "imgNewBook", "", true, false, "New Accounts Book", "Create a book."},
        {"&Breakdown", "rxBreakdown", "imgBreakdown", "wksIncomeStatement", true, true, "", ""},
        {"Edit &Period…", "rxEditPeriod", "", "wksIncomeStatement", false, false, "", ""},
        {"&Add Transactions…", "rxAddTransactions", "imgAddRow", "wksAccountData", true, false, "", ""},
    };
    glSheetType = 0;
  }
  void TearDown() override {
    gSystem = saved_system_;
    gaSheetTypes.clear();
    gaCommands.clear();
    glSheetType = 0;
    gRibbonUI = nullptr;
  }

  // Builds a control from the id with an empty second argument, so a getter's answer can be
  // compared in one expression.
  static Variant Ask(void (*getter)(const platform::RibbonControl&, Variant&), const char* id) {
    Variant answer;
    getter(platform::RibbonControl(id, ""), answer);
    return answer;
  }

  platform::FakeSystem system_;

 private:
  platform::SystemServices saved_system_;
};

TEST_F(RibbonCallbacksTest, LabelAndKeytipFollowTheFirstAmpersand) {
  struct Case {
    const char* caption;
    const char* label;
    const char* keytip;
  };
  // The first "&" picks the keytip, upper-cased, and every "&" in the label becomes "&amp;". A
  // caption without one gets "&amp;" put in front and no keytip, and a trailing "&" is dropped. In
  // "Fish && Chips" the character after the first "&" is the second one, so the keytip is "&amp;".
  const std::vector<Case> kCases = {
      {"&Breakdown", "&amp;Breakdown", "B"},
      {"Edit &period…", "Edit &amp;period…", "P"},
      {"Calculate", "&amp;Calculate", ""},
      {"Save &", "Save ", ""},
      {"", "", ""},
      {"Fish && Chips", "Fish &amp;&amp; Chips", "&amp;"},
      {"A&b & c", "A&amp;b &amp; c", "B"},
      {"<Tag> &\"Q\"", "&lt;Tag&gt; &amp;&quot;Q&quot;", "&quot;"},
      {"Hi & there", "Hi &amp; there", " "},
      {"&élan", "&amp;élan", "É"},  // the whole character upper-cased
      {"&ßig", "&amp;ßig", "ß"},    // no one-letter upper case
  };
  for (const Case& c : kCases) {
    std::string label, keytip;
    MenuLabelAndKeytip(c.caption, label, keytip);
    EXPECT_EQ(label, c.label) << c.caption;
    EXPECT_EQ(keytip, c.keytip) << c.caption;
  }
}

TEST_F(RibbonCallbacksTest, MenuContentListsTheCommandsOfTheActiveSheetKind) {
  struct Case {
    const char* label;
    long sheet_type;
    std::string xml;
  };
  // Kind 1's code "wksIncomeStatement" matches commands 2 and 3. Command 3 has no image, so it
  // gets no image attribute, and it shows enabled="false". Kind 2 matches command 4 only through
  // its second code, "wksAccountData". Kind 0 has no codes, so its menu is empty.
  const std::vector<Case> kCases = {
      {"no book context", 0, kOpen + "</menu>"},
      {"Income Statement, first code", 1,
       kOpen + "<menuSeparator id=\"rxMenuSep2\"/>\r\n"
               "<button id=\"rxBreakdown\" label=\"&amp;Breakdown\" keytip=\"B\" image=\"imgBreakdown\" "
               "onAction=\"rxButtonClicked\" enabled=\"true\"/>\r\n"
               "<button id=\"rxEditPeriod\" label=\"Edit &amp;Period…\" keytip=\"P\" "
               "onAction=\"rxButtonClicked\" enabled=\"false\"/>\r\n"
               "</menu>"},
      {"account data sheet, second code", 2,
       kOpen + "<button id=\"rxAddTransactions\" label=\"&amp;Add Transactions…\" keytip=\"A\" image=\"imgAddRow\" "
               "onAction=\"rxButtonClicked\" enabled=\"true\"/>\r\n"
               "</menu>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    glSheetType = c.sheet_type;
    Variant content = Ask(RibbonGetMenuContent, kRibbonMenuSheet);
    ASSERT_TRUE(content.IsString());
    EXPECT_EQ(content.String(), c.xml);
    // The content must also parse with the platform's menu parser.
    EXPECT_NO_THROW(platform::ParseMenuContent(content.String()));
  }
}

TEST_F(RibbonCallbacksTest, MenuContentCarriesTipsAndEscapesEveryAttribute) {
  // Kind 0 gets a code, so commands 1 and 2 show. Command 2's quotes, "<" and "&" check every
  // attribute's escaping, and only rows with tips get screentip and supertip.
  gaSheetTypes[0].sCodeName = "wksNone";
  gaCommands[1].sSheetCodes = "wksNone";
  gaCommands[2] = {"Q&&A <new>", "rx\"Q\"", "img&1", "wksNone", true, false, "Tip <1>", "Say \"more\" & go"};
  const std::string expected =
      kOpen +
      "<button id=\"rxNewBook\" label=\"&amp;New Accounts Book\" keytip=\"N\" image=\"imgNewBook\" "
      "onAction=\"rxButtonClicked\" enabled=\"true\" screentip=\"New Accounts Book\" supertip=\"Create a book.\"/>\r\n"
      "<button id=\"rx&quot;Q&quot;\" label=\"Q&amp;&amp;A &lt;new&gt;\" keytip=\"&amp;\" image=\"img&amp;1\" "
      "onAction=\"rxButtonClicked\" enabled=\"true\" screentip=\"Tip &lt;1&gt;\" "
      "supertip=\"Say &quot;more&quot; &amp; go\"/>\r\n"
      "</menu>";
  const std::string xml = sMenuContentXml();
  EXPECT_EQ(xml, expected);
  // Parsing gives back the raw text, so the escaping loses nothing.
  std::vector<platform::RibbonMenuItem> items = platform::ParseMenuContent(xml);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, "rx\"Q\"");
  EXPECT_EQ(items[1].label, "Q&&A <new>");
  EXPECT_EQ(items[1].supertip, "Say \"more\" & go");
}

TEST_F(RibbonCallbacksTest, MenuGettersAnswerForTheActiveSheetKind) {
  // The table names these images "imgSheet" and "imgsheetd", yet the upper-case resource names
  // below still find them.
  system_.resources.Add("IMGSHEET", "png-none");
  system_.resources.Add("IMGSHEETD", "png-data");
  struct Case {
    long sheet_type;
    bool book_enabled;
    bool sheet_enabled;
    const char* label;
    const char* picture;
  };
  // Kind 0 answers false for both menus and kind 2 answers true for both.
  for (const Case& c : {Case{0, false, false, "Sheet", "png-none"}, Case{2, true, true, "Transactions", "png-data"}}) {
    SCOPED_TRACE(c.sheet_type);
    glSheetType = c.sheet_type;
    EXPECT_EQ(Ask(RibbonGetMenuEnabled, kRibbonMenuBook), Variant(c.book_enabled));
    EXPECT_EQ(Ask(RibbonGetMenuEnabled, kRibbonMenuSheet), Variant(c.sheet_enabled));
    EXPECT_EQ(Ask(RibbonGetMenuLabel, kRibbonMenuSheet), Variant(c.label));
    platform::RibbonAnswer image;
    RibbonGetMenuImage(platform::RibbonControl(kRibbonMenuSheet, ""), image);
    EXPECT_EQ(std::string(image.picture.begin(), image.picture.end()), c.picture);
  }
  // Each request loads afresh, and a picture stays valid on its own.
  std::shared_ptr<Picture> first = LoadPictureGDI("IMGSHEETD");
  std::shared_ptr<Picture> second = LoadPictureGDI("IMGSHEETD");
  ASSERT_TRUE(first && second);
  // Two loads give two separate objects with equal bytes.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(*first, *second);
}

TEST_F(RibbonCallbacksTest, GettersRaiseForASheetKindOutsideTheTableOrAMissingImage) {
  glSheetType = 1;  // IMGSHEETIS is not among the resources
  platform::RibbonAnswer image;
  // The missing resource makes the getter raise, not answer with an empty picture.
  EXPECT_ANY_THROW(RibbonGetMenuImage(platform::RibbonControl(kRibbonMenuSheet, ""), image));
  // 7 is past the table's three rows.
  glSheetType = 7;
  Variant answer;
  try {
    RibbonGetMenuLabel(platform::RibbonControl(kRibbonMenuSheet, ""), answer);
    FAIL() << "expected an error";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), kErrSubscriptOutOfRange);
  }
  // The book menu's answer needs no row of the table.
  EXPECT_EQ(Ask(RibbonGetMenuEnabled, kRibbonMenuBook), Variant(true));
}

TEST_F(RibbonCallbacksTest, RepurposedCommandsRunTheirDefaultWithoutABookContext) {
  glSheetType = 0;
  // At kind 0, every command sets cancelDefault to false, even when it starts as true, so the host
  // runs its own command.
  for (const char* id : {"Copy", "Cut", "Paste", "SortDialog", "SheetProtect", "PasteSpecialDialog", "Bold"}) {
    Variant cancel(true);
    RibbonCommandClicked(platform::RibbonControl(id, ""), cancel);
    EXPECT_EQ(cancel, Variant(false)) << id;
  }
}

TEST_F(RibbonCallbacksTest, RepurposedCommandsNeverRaise) {
  glSheetType = 1;  // a book context, but no control event sink running
  // The error stays inside, and cancel still ends up false.
  Variant cancel;
  EXPECT_NO_THROW(RibbonCommandClicked(platform::RibbonControl("Copy", ""), cancel));
  EXPECT_EQ(cancel, Variant(false));
}

TEST_F(RibbonCallbacksTest, OnLoadKeepsTheRibbon) {
  // Built on an empty state; the test checks only that RibbonOnLoad keeps this same pointer in
  // gRibbonUI.
  auto ribbon = std::make_shared<platform::RibbonUI>(std::weak_ptr<platform::RibbonState>());
  RibbonOnLoad(ribbon);
  EXPECT_EQ(gRibbonUI, ribbon);
}

}  // namespace
}  // namespace velmora
