// The add-in folder's templates, as the build makes them, open as new Accounts Books and
// Breakdowns.
#include <gtest/gtest.h>

#include "platform/xlsx/workbook_file.h"

namespace platform {
namespace {

#ifdef VELMORA_ADDIN_DIR

TEST(AddinTemplatesTest, EachTemplateOpensAsANewBookOfItsKind) {
  struct Case {
    const char* file;
    const char* name;
    const char* marker;  // the workbook-level name that says what the book is
    const char* first_code_name;
    std::vector<std::string> macros;
  };
  const Case kCases[] = {
      {"Accounts Book.xltm",
       "Accounts Book1",
       "setIsVelmoraAccountsBook",
       "wksAccounts",
       {"IsConnected", "Workbook_Open"}},
      {"Accounts Book.xlt",
       "Accounts Book2",
       "setIsVelmoraAccountsBook",
       "wksAccounts",
       {"IsConnected", "Workbook_Open"}},
      {"Breakdown.xltm", "Breakdown1", "setIsVelmoraBreakdown", "wksBreakdown", {}},
      {"Breakdown.xlt", "Breakdown2", "setIsVelmoraBreakdown", "wksBreakdown", {}},
  };
  TemplateNumbering numbering;
  for (const Case& c : kCases) {
    LoadedWorkbook loaded = NewWorkbookFromTemplate(std::string(VELMORA_ADDIN_DIR) + "/" + c.file, numbering);
    Workbook& book = *loaded.book;
    EXPECT_EQ(book.Name(), c.name) << c.file;
    EXPECT_EQ(book.Path(), "") << c.file;
    EXPECT_EQ(loaded.format, WorkbookFileFormat::MacroEnabledTemplate) << c.file;
    EXPECT_EQ(loaded.macro_names, c.macros) << c.file;
    ASSERT_NE(book.WorkbookNames().Find(c.marker), nullptr) << c.file;
    EXPECT_FALSE(book.WorkbookNames().Find(c.marker)->Visible()) << c.file;
    EXPECT_EQ(book.GetWorksheet(1)->CodeName(), c.first_code_name) << c.file;
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{}) << c.file;
  }
}

#endif

}  // namespace
}  // namespace platform
