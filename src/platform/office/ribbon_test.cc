/*
 * Tests the Ribbon against add-in callbacks wired through RibbonCallbackMap. The fixture registers
 * lambdas that append each call to log_ and answer from plain fields, then loads addin_ribbon.xml,
 * so onLoad runs during SetUp and hands ui_ over. Tests change a field, invalidate through ui_,
 * then display or open a control, and compare log_ to find which callbacks the Ribbon asked again.
 * Separate suites exercise Load on invalid definitions and ParseMenuContent directly, matching
 * error messages by substring.
 */
#include "platform/office/ribbon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/values/host_error.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Opened in binary mode, so the file's line endings reach Load unchanged; a file that cannot be
// opened gives empty text.
std::string ReadTestFile(const std::string& name) {
  std::ifstream in(std::string(VELMORA_TESTDATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The root ParseMenuContent accepts is <menu> in the 2006/01 namespace. MenuXml("") is an empty
// menu, and two of them joined make a document with two roots.
std::string MenuXml(const std::string& body) {
  return "<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">" + body + "</menu>";
}

// The message of the HostError that `f` raises, or "" when it raises none.
template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const HostError& e) {
    return e.what();
  }
  // Exceptions of any other type are not caught here; they leave ErrorOf and fail the test.
  return "";
}

// The add-in side: callbacks that log each call and answer from plain fields.
class RibbonTest : public ::testing::Test {
 protected:
  // Every callback is registered before Load, because Load calls onLoad right away. The lambdas
  // read the fields when they are called, not when they are registered, so a field changed later
  // only shows once the Ribbon asks again.
  void SetUp() override {
    callbacks_.SetOnLoad("RibbonOnLoad", [this](const std::shared_ptr<RibbonUI>& ui) {
      log_.push_back("onLoad");
      ui_ = ui;
    });
    callbacks_.SetGetter("RibbonGetMenuEnabled", [this](const RibbonControl& c, RibbonAnswer& r) {
      log_.push_back("enabled " + c.Id());
      // One getter serves both menus, and the control id picks the field: rxMenuBook reads
      // book_enabled_, and every other id reads sheet_enabled_.
      r.value = c.Id() == "rxMenuBook" ? book_enabled_ : sheet_enabled_;
    });
    callbacks_.SetGetter("RibbonGetMenuLabel", [this](const RibbonControl& c, RibbonAnswer& r) {
      log_.push_back("label " + c.Id());
      r.value = label_;
    });
    callbacks_.SetGetter("RibbonGetMenuImage", [this](const RibbonControl& c, RibbonAnswer& r) {
      log_.push_back("image " + c.Id());
      // Only the picture is set and value stays empty, which is how a getImage answer carries
      // image bytes.
      r.picture = {0x89, 'P', 'N', 'G'};
    });
    callbacks_.SetGetter("RibbonGetMenuContent", [this](const RibbonControl& c, RibbonAnswer& r) {
      log_.push_back("content " + c.Id());
      r.value = content_;
    });
    callbacks_.SetAction("rxButtonClicked",
                         [this](const RibbonControl& c) { log_.push_back("click " + c.Id() + " tag=" + c.Tag()); });
    callbacks_.SetCommand("RibbonCommandClicked", [this](const RibbonControl& c, bool& cancel) {
      log_.push_back("command " + c.Id());
      cancel = cancel_;
    });
    // The onLoad callback runs inside this call, so log_ already holds "onLoad" and ui_ is set
    // when a test body starts.
    ribbon_ = Ribbon::Load(ReadTestFile("addin_ribbon.xml"), callbacks_, host_);
  }

  RecordingOfficeHost host_;
  RibbonCallbackMap callbacks_;
  std::unique_ptr<Ribbon> ribbon_;
  std::shared_ptr<RibbonUI> ui_;
  std::vector<std::string> log_;
  bool book_enabled_ = true;
  bool sheet_enabled_ = true;
  std::string label_ = "Income Statement";
  // Four top-level entries: a button whose label "&amp;Add" reads "&Add", a separator, a disabled
  // button, and a disabled submenu holding rxInner. The CRLF whitespace between elements must not
  // count as stray text.
  std::string content_ = MenuXml(
      "<button id=\"rxCmdAdd\" label=\"&amp;Add\" tag=\"t1\" onAction=\"rxButtonClicked\"/>\r\n"
      "<menuSeparator id=\"rxMenuSep2\"/>\r\n"
      "<button id=\"rxCmdOff\" label=\"Off\" onAction=\"rxButtonClicked\" enabled=\"false\"/>"
      "<menu id=\"rxSub\" label=\"Sub\" enabled=\"false\">"
      "<button id=\"rxInner\" onAction=\"rxButtonClicked\"/></menu>");
  // Copied into cancel_default by the command callback, so each case decides whether the host's
  // own command runs.
  bool cancel_ = false;
};

// Load asks no getter. The repurposed command Copy is listed last among the control ids, after the
// tab, group and buttons.
TEST_F(RibbonTest, LoadCallsOnLoadOnceAndAsksNothingElse) {
  EXPECT_THAT(log_, ElementsAre("onLoad"));
  ASSERT_NE(ui_, nullptr);
  EXPECT_THAT(ribbon_->ControlIds(),
              ElementsAre("rxTab", "rxGroup", "rxMenuBook", "rxMenuSheet", "rxHelp", "rxHidden", "Copy"));
}

TEST_F(RibbonTest, GettersAreAskedOnFirstDisplayAndAgainOnlyAfterInvalidation) {
  log_.clear();
  // The first display asks label, enabled and image, in that order.
  RibbonControlView sheet = ribbon_->Control("rxMenuSheet");
  EXPECT_EQ(sheet.label, "Income Statement");
  EXPECT_TRUE(sheet.enabled);
  EXPECT_THAT(sheet.picture, ElementsAre(0x89, 'P', 'N', 'G'));
  EXPECT_THAT(log_, ElementsAre("label rxMenuSheet", "enabled rxMenuSheet", "image rxMenuSheet"));

  // The add-in's state changes, but the Ribbon keeps its answers until told.
  label_ = "Budgets";
  sheet_enabled_ = false;
  book_enabled_ = false;
  ribbon_->Display();
  EXPECT_EQ(ribbon_->Control("rxMenuSheet").label, "Income Statement");
  // rxMenuBook was never displayed before the Display above, so it was asked only then and got the
  // already changed false.
  EXPECT_FALSE(ribbon_->Control("rxMenuBook").enabled);  // first displayed after the change
  // Reset so that the "everything" case below brings rxMenuBook back to enabled.
  book_enabled_ = true;

  struct Case {
    const char* label;
    std::function<void()> invalidate;
    std::vector<std::string> asked;
  };
  const Case kCases[] = {
      {"another control", [&] { ui_->InvalidateControl("rxHelp"); }, {}},
      {"an id the Ribbon does not hold", [&] { ui_->InvalidateControl("nothing"); }, {}},
      {"the sheet menu",
       [&] { ui_->InvalidateControl("rxMenuSheet"); },
       {"label rxMenuSheet", "enabled rxMenuSheet", "image rxMenuSheet"}},
      {"everything",
       [&] { ui_->Invalidate(); },
       {"enabled rxMenuBook", "label rxMenuSheet", "enabled rxMenuSheet", "image rxMenuSheet"}},
  };
  // Each case displays twice after invalidating. The second Display should ask nothing, so the log
  // holds exactly what the invalidation dropped. The cases run in order, and the sheet menu's case
  // is the first to pick up "Budgets" and false.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    c.invalidate();
    log_.clear();
    ribbon_->Display();
    ribbon_->Display();
    EXPECT_EQ(log_, c.asked);
  }
  EXPECT_EQ(ribbon_->Control("rxMenuSheet").label, "Budgets");
  EXPECT_FALSE(ribbon_->Control("rxMenuSheet").enabled);
  EXPECT_TRUE(ribbon_->Control("rxMenuBook").enabled);
  EXPECT_FALSE(ribbon_->Control("rxHidden").visible);
}

// rxMenuBook asks getContent at every opening, while rxMenuSheet asks only at its first opening
// until it is invalidated.
TEST_F(RibbonTest, DynamicMenuContentIsAskedAtEveryOpeningOnlyWhenItSaysSo) {
  log_.clear();
  ribbon_->Display();  // asks the getters, not the content
  log_.clear();
  ribbon_->OpenMenu("rxMenuBook");
  ribbon_->OpenMenu("rxMenuBook");
  ribbon_->OpenMenu("rxMenuSheet");
  ribbon_->OpenMenu("rxMenuSheet");
  EXPECT_THAT(log_, ElementsAre("content rxMenuBook", "content rxMenuBook", "content rxMenuSheet"));
  log_.clear();
  ui_->InvalidateControl("rxMenuSheet");
  // Once invalidated, the menu re-asks getEnabled to decide whether it may open, then asks for its
  // content.
  auto items = ribbon_->OpenMenu("rxMenuSheet");
  // Opening asks whether the menu is enabled, not its label or image.
  EXPECT_THAT(log_, ElementsAre("enabled rxMenuSheet", "content rxMenuSheet"));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, "&Add");
  EXPECT_EQ(items[1].kind, RibbonMenuItem::Kind::kSeparator);
  EXPECT_FALSE(items[2].enabled);

  // A disabled menu does not open; bad content is reported with the menu's id.
  sheet_enabled_ = false;
  // Needed so that the disabled state is asked again. Without it the kept true answer would still
  // let the menu open.
  ui_->Invalidate();
  EXPECT_THAT(ErrorOf([&] { ribbon_->OpenMenu("rxMenuSheet"); }), HasSubstr("disabled"));
  // rxMenuBook asks at every opening, so the malformed content is seen without invalidating, and
  // the menu is still enabled through book_enabled_.
  content_ = "<menu>";
  EXPECT_THAT(ErrorOf([&] { ribbon_->OpenMenu("rxMenuBook"); }), HasSubstr("dynamic menu 'rxMenuBook' is not valid"));
  EXPECT_THAT(ErrorOf([&] { ribbon_->OpenMenu("rxHelp"); }), HasSubstr("not a menu"));
}

TEST_F(RibbonTest, ButtonsCallOnActionWithTheirIdAndTag) {
  // A button in dynamic content does not exist for clicks until its menu has been opened.
  EXPECT_THAT(ErrorOf([&] { ribbon_->ClickButton("rxCmdAdd"); }), HasSubstr("once the menu was opened"));
  ribbon_->OpenMenu("rxMenuBook");
  log_.clear();
  ribbon_->ClickButton("rxCmdAdd");
  // rxHelp's tag "help" comes from the definition; rxCmdAdd's "t1" comes from the opened content.
  ribbon_->ClickButton("rxHelp");
  EXPECT_THAT(log_, ElementsAre("click rxCmdAdd tag=t1", "click rxHelp tag=help"));
  EXPECT_THAT(ErrorOf([&] { ribbon_->ClickButton("rxCmdOff"); }), HasSubstr("disabled"));
  EXPECT_THAT(ErrorOf([&] { ribbon_->ClickButton("rxHidden"); }), HasSubstr("hidden"));
  EXPECT_THAT(ErrorOf([&] { ribbon_->ClickButton("rxMenuSheet"); }), HasSubstr("not a button"));
  // The menus holding a button must be usable too.
  EXPECT_THAT(ErrorOf([&] { ribbon_->ClickButton("rxInner"); }), HasSubstr("disabled (inside 'rxSub')"));
  // Invalidating a dynamic menu drops its content until it is opened again.
  ui_->InvalidateControl("rxMenuBook");
  EXPECT_THAT(ErrorOf([&] { ribbon_->ClickButton("rxCmdAdd"); }), HasSubstr("once the menu was opened"));
}

// A button's own enabled stays true while its menu's getEnabled says false. Only reachable shows
// the menu blocks it, and after Invalidate re-asks the menu the click goes through.
TEST(RibbonViewTest, AControlInsideADisabledMenuIsShownUnreachable) {
  RecordingOfficeHost host;
  RibbonCallbackMap callbacks;
  bool menu_enabled = false;
  callbacks.SetGetter("GetEnabled", [&](const RibbonControl&, RibbonAnswer& r) { r.value = menu_enabled; });
  callbacks.SetAction("Clicked", [](const RibbonControl&) {});
  std::shared_ptr<RibbonUI> ui;
  callbacks.SetOnLoad("OnLoad", [&](const std::shared_ptr<RibbonUI>& loaded) { ui = loaded; });
  auto ribbon = Ribbon::Load(
      "<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\" onLoad=\"OnLoad\"><ribbon><tabs>"
      "<tab id=\"t\"><group id=\"g\"><menu id=\"m\" getEnabled=\"GetEnabled\">"
      "<button id=\"b\" onAction=\"Clicked\"/></menu></group></tab></tabs></ribbon></customUI>",
      callbacks, host);
  RibbonControlView button = ribbon->Control("b");
  EXPECT_TRUE(button.enabled);
  EXPECT_FALSE(button.reachable);
  EXPECT_THAT(ErrorOf([&] { ribbon->ClickButton("b"); }), HasSubstr("disabled (inside 'm')"));
  menu_enabled = true;
  ui->Invalidate();
  EXPECT_TRUE(ribbon->Control("b").reachable);
  EXPECT_EQ(ErrorOf([&] { ribbon->ClickButton("b"); }), "");
}

TEST_F(RibbonTest, RepurposedCommandsRunTheHostsCommandUnlessCancelled) {
  struct Case {
    const char* label;
    std::function<void()> run;
    bool cancel;
    std::vector<std::string> callbacks;
    std::vector<std::string> host;
  };
  // Copy is repurposed, so its callback runs first and the host's RunBuiltInCommand follows only
  // when cancel is false. Clicking the Copy control takes the same path, so cancelling there also
  // stops the host. Paste has no callback, so the host runs it whatever cancel_ holds.
  const Case kCases[] = {
      {"Copy, not cancelled",
       [&] { ribbon_->ExecuteBuiltIn("Copy"); },
       false,
       {"command Copy"},
       {"RunBuiltInCommand Copy"}},
      {"Copy, cancelled", [&] { ribbon_->ExecuteBuiltIn("Copy"); }, true, {"command Copy"}, {}},
      {"the Ribbon's own Copy button", [&] { ribbon_->ClickButton("Copy"); }, true, {"command Copy"}, {}},
      {"a command the add-in does not repurpose",
       [&] { ribbon_->ExecuteBuiltIn("Paste"); },
       true,
       {},
       {"RunBuiltInCommand Paste"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    // Cleared together with log_, so each case compares only its own callbacks and host calls.
    host_.calls.clear();
    cancel_ = c.cancel;
    c.run();
    EXPECT_EQ(log_, c.callbacks);
    EXPECT_EQ(host_.calls, c.host);
  }
  // The definition disables SheetDelete, so executing it fails instead of reaching the host.
  EXPECT_THAT(ErrorOf([&] { ribbon_->ExecuteBuiltIn("SheetDelete"); }), HasSubstr("disabled"));
}

TEST_F(RibbonTest, CallbackFaultsAreReported) {
  // A cell error as a label answer is refused, and the message names the kind of getter, the
  // control and the error.
  callbacks_.SetGetter("RibbonGetMenuLabel", [](const RibbonControl&, RibbonAnswer& r) { r.value = CellError::NA; });
  EXPECT_THAT(ErrorOf([&] { ribbon_->Control("rxMenuSheet"); }),
              HasSubstr("label callback of the Ribbon control 'rxMenuSheet' returned #N/A"));
  // A number is not text, so it cannot be menu XML.
  callbacks_.SetGetter("RibbonGetMenuContent", [](const RibbonControl&, RibbonAnswer& r) { r.value = 1.0; });
  EXPECT_THAT(ErrorOf([&] { ribbon_->OpenMenu("rxMenuBook"); }), HasSubstr("not menu XML"));
  RibbonCallbackMap empty;
  EXPECT_THAT(ErrorOf([&] { empty.OnAction("rxMissing", RibbonControl("a", "")); }),
              HasSubstr("Cannot run the macro 'rxMissing'"));
  // The fixture still holds ui_, but its weak reference to the Ribbon's state is expired after the
  // reset, so using it raises.
  ribbon_.reset();
  EXPECT_THAT(ErrorOf([&] { ui_->Invalidate(); }), HasSubstr("unloaded"));
}

TEST(RibbonDefinitionTest, DefinitionsThatAreNotCustomUiAreRefused) {
  struct Case {
    const char* label;
    std::string xml;
    std::string message;
  };
  const std::string ns = "xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"";
  const Case kCases[] = {
      {"not XML", "<customUI " + ns + ">", "line 1"},
      {"wrong root", "<ribbon " + ns + "/>", "not a customUI element"},
      {"no namespace", "<customUI/>", "not a customUI element"},
      {"repeated id", "<customUI " + ns + "><ribbon><tabs><tab id=\"a\"/>\n<tab id=\"a\"/></tabs></ribbon></customUI>",
       "line 2, column 1: the id \"a\" is used twice"},
      {"dynamic menu without content",
       "<customUI " + ns +
           "><ribbon><tabs><tab id=\"t\"><group id=\"g\"><dynamicMenu id=\"m\"/>"
           "</group></tab></tabs></ribbon></customUI>",
       "has no getContent"},
      {"bad Boolean", "<customUI " + ns + "><ribbon><tabs><tab id=\"t\" visible=\"yes\"/></tabs></ribbon></customUI>",
       "visible=\"yes\""},
      {"stray command", "<customUI " + ns + "><commands><button id=\"b\"/></commands></customUI>",
       "only <command idMso"},
  };
  RecordingOfficeHost host;
  RibbonCallbackMap callbacks;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_THAT(ErrorOf([&] { Ribbon::Load(c.xml, callbacks, host); }), HasSubstr(c.message));
  }
}

TEST(MenuContentTest, ValidContentKeepsEveryAttributeAndNesting) {
  const std::string xml =
      "<mso:menu xmlns:mso=\"http://schemas.microsoft.com/office/2006/01/customui\">"
      "<mso:button id=\"b1\" label=\"&amp;Edit &lt;x&gt;\" keytip=\"E\" image=\"IMGPEN\" "
      "onAction=\"rxButtonClicked\" enabled=\"true\" screentip=\"s\" supertip=\"t\" tag=\"g\"/>"
      "<!-- a comment -->"
      "<mso:menu id=\"sub\" label=\"More\"><mso:button idMso=\"Copy\"/></mso:menu>"
      "<mso:menuSeparator/>"
      "</mso:menu>";
  auto items = ParseMenuContent(xml);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, "b1");
  EXPECT_EQ(items[0].label, "&Edit <x>");
  EXPECT_EQ(items[0].keytip, "E");
  EXPECT_EQ(items[0].image, "IMGPEN");
  EXPECT_EQ(items[0].on_action, "rxButtonClicked");
  EXPECT_EQ(items[0].screentip, "s");
  EXPECT_EQ(items[0].supertip, "t");
  EXPECT_EQ(items[0].tag, "g");
  EXPECT_EQ(items[1].kind, RibbonMenuItem::Kind::kMenu);
  ASSERT_EQ(items[1].items.size(), 1u);
  EXPECT_EQ(items[1].items[0].id_mso, "Copy");
  EXPECT_EQ(items[2].kind, RibbonMenuItem::Kind::kSeparator);
  EXPECT_TRUE(ParseMenuContent(MenuXml("")).empty());
  // Decimal and hex character references are both decoded, giving "AB".
  EXPECT_EQ(ParseMenuContent(MenuXml("<button id=\"a\" label=\"&#65;&#x42;\"/>"))[0].label, "AB");
}

TEST(MenuContentTest, MalformedContentIsReportedWithItsPlace) {
  struct Case {
    const char* label;
    std::string xml;
    std::string message;
  };
  const Case kCases[] = {
      {"unclosed", MenuXml("<button id=\"a\">"), "Ribbon menu content, line 1"},
      {"unescaped ampersand", MenuXml("<button id=\"a\"\n label=\"A & B\"/>"),
       "line 2, column 11: \"&\" starts no character reference"},
      {"empty text", " \r\n", "Ribbon menu content is empty"},
      {"no element", "<!-- nothing -->", "No document element found"},
      {"wrong root", "<ribbon xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"/>",
       "the root element is <ribbon>"},
      {"no namespace", "<menu><button id=\"a\"/></menu>", "namespace \"\""},
      {"2009 namespace", "<menu xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\"/>",
       "not \"http://schemas.microsoft.com/office/2006/01/customui\""},
      {"unknown element", MenuXml("\n<gallery id=\"g\"/>"), "line 2, column 1: <gallery> is not allowed in a menu"},
      {"misspelt attribute", MenuXml("<button id=\"a\" lable=\"x\"/>"),
       "the attribute \"lable\" is not allowed on <button>"},
      {"callback attribute", MenuXml("<button id=\"a\" getLabel=\"x\"/>"), "\"getLabel\""},
      {"button without id", MenuXml("<button label=\"x\"/>"), "<button> has no id"},
      {"two ids", MenuXml("<button id=\"a\" idMso=\"Copy\"/>"), "more than one of id"},
      {"repeated id", MenuXml("<button id=\"a\"/><menu id=\"m\"><button id=\"a\"/></menu>"),
       "the id \"a\" is used twice"},
      {"bad Boolean", MenuXml("<button id=\"a\" enabled=\"True\"/>"), "enabled=\"True\""},
      {"stray text", MenuXml("hello<button id=\"a\"/>"), "text is not allowed inside <menu>"},
      {"child of a button", MenuXml("<button id=\"a\"><button id=\"b\"/></button>"), "<button> cannot hold anything"},
      {"two roots", MenuXml("") + MenuXml(""), "more than one root element"},
      {"attribute on the root", "<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\" id=\"r\"/>",
       "\"id\" is not allowed on <menu>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_THAT(ErrorOf([&] { ParseMenuContent(c.xml); }), HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace platform
