/*
 * Tests the two resource stores and the SystemServices bundles. FakeSystem hands out pointers to
 * its own fakes. RealSystem takes its settings file, add-in folder and resource folder from the
 * environment, using the prefix of the product identity it is given.
 */
#include "platform/system/resources.h"

#include <gtest/gtest.h>

#include "platform/system/files.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"
#include "platform/system/test_product.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

class FolderResourceStoreTest : public ::testing::Test {
 protected:
  // Two resources are distinct. The two MSKPEN files differ only in letter case and extension,
  // which makes that name match twice.
  FolderResourceStoreTest() {
    ReplaceFileContent(folder_ / "IMGSHEET.png", "\x89PNG sheet");
    ReplaceFileContent(folder_ / "imgaddrow.bmp", "BM add row");
    ReplaceFileContent(folder_ / "MSKPEN.bmp", "one");
    ReplaceFileContent(folder_ / "mskpen.png", "two");
  }
  TestFolder folder_;
};

TEST_F(FolderResourceStoreTest, FindsAResourceByNameInAnyLetterCase) {
  FolderResourceStore store(folder_.path());
  EXPECT_EQ(store.Load("IMGSHEET"), "\x89PNG sheet");
  EXPECT_EQ(store.Load("imgSheet"), "\x89PNG sheet");
  EXPECT_EQ(store.Load("IMGADDROW"), "BM add row");
}

TEST_F(FolderResourceStoreTest, MissingOrAmbiguousNamesAreClearErrors) {
  FolderResourceStore store(folder_.path());
  struct Case {
    const char* name;
    const char* message_part;
  };
  const Case kCases[] = {
      {"IMGNEWBOOK", "'IMGNEWBOOK' not found"},
      {"", "not found"},
      {"MSKPEN", "ambiguous"},
      {"IMGSHEET.png", "not found"},  // names carry no extension
  };
  for (const auto& c : kCases) {
    try {
      store.Load(c.name);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const HostError& error) {
      EXPECT_EQ(error.Number(), kErrResourceNotFound) << c.name;
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
    }
  }
  // A folder that does not exist fails during the scan and still raises HostError.
  FolderResourceStore nowhere(folder_ / "missing");
  EXPECT_THROW(nowhere.Load("IMGSHEET"), HostError);
}

TEST(MemoryResourceStoreTest, AddAndLoad) {
  MemoryResourceStore store;
  store.Add("ImgSheetA", "bytes");
  // Add and Load both upper-case the name, so a differently cased name finds the bytes.
  EXPECT_EQ(store.Load("IMGSHEETA"), "bytes");
  EXPECT_THROW(store.Load("IMGSHEETB"), HostError);
}

TEST(SystemServicesTest, FakeSystemHandsOutItsFakes) {
  FakeSystem fake;
  fake.addin_folder = "/opt/Velmora Accounts";
  fake.http.SetResponse("http://velmora.example/vaversion.txt", "1.4");
  // Services() gives pointers into the fake, so a setting saved through them is read back from
  // fake.settings directly.
  const SystemServices services = fake.Services();
  services.settings->SaveSetting("Velmora", "Velmora Accounts", "Format", "QIF");
  EXPECT_EQ(fake.settings.GetSetting("Velmora", "Velmora Accounts", "Format"), "QIF");
  EXPECT_EQ(services.http->GetText("http://velmora.example/vaversion.txt"), "1.4");
  EXPECT_EQ(services.clock, &fake.clock);
  EXPECT_EQ(services.keyboard, &fake.keyboard);
  EXPECT_EQ(services.launcher, &fake.launcher);
  EXPECT_EQ(services.resources, &fake.resources);
  // The add-in folder is handed out with a trailing slash added.
  EXPECT_EQ(services.addin_folder, "/opt/Velmora Accounts/");
  EXPECT_EQ(VersionText(services.version), "1.0.0");
}

// The settings file lands in the product's settings folder under XDG_CONFIG_HOME, and launching
// stays off because its variable is unset.
TEST(SystemServicesTest, RealSystemIsConfiguredFromTheEnvironment) {
  TestFolder folder;
  ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  ::setenv("VELMORA_ADDIN_FOLDER", (folder / "addin").c_str(), 1);
  ::unsetenv("VELMORA_ALLOW_LAUNCH");
  {
    RealSystem real(kTestProduct);
    const SystemServices services = real.Services();
    services.settings->SaveSetting("Velmora", "Velmora Accounts", "UpdateCheck", "45300");
    EXPECT_TRUE(FileExists(folder / "velmora/settings.ini"));
    EXPECT_EQ(services.addin_folder, folder / "addin/");
    EXPECT_FALSE(services.launcher->Open("https://velmora.example/"));  // launching is off by default
    EXPECT_FALSE(services.keyboard->KeyState(kVirtualKeyEscape));
    EXPECT_GT(services.clock->Now(), 45000);
    // The resource folder defaults to "resources" under the add-in folder, which this test never
    // creates.
    EXPECT_THROW(services.resources->Load("IMGSHEET"), HostError);  // no resources folder there
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("VELMORA_ADDIN_FOLDER");
}

// The host model names no program of its own: the settings folder, the settings file's
// opening comment and the environment a run reads all follow the identity it is given.
TEST(SystemServicesTest, RealSystemTakesItsNamesFromTheProduct) {
  const ProductIdentity product{"Example Ledger", "example", "EXAMPLE_"};
  TestFolder folder;
  ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  ::setenv("EXAMPLE_ADDIN_FOLDER", (folder / "ledger").c_str(), 1);
  ::setenv("EXAMPLE_RESOURCE_FOLDER", (folder / "pictures").c_str(), 1);
  ::setenv("VELMORA_ADDIN_FOLDER", (folder / "other").c_str(), 1);
  {
    RealSystem real(product);
    const SystemServices services = real.Services();
    services.settings->SaveSetting("Example", "Ledger", "Format", "QIF");
    const std::string text = ReadBinaryFile(folder / "example/settings.ini");
    EXPECT_TRUE(text.starts_with("# Per-user settings of Example Ledger: [application/section], then key=value.\n"))
        << text;
    EXPECT_EQ(services.addin_folder, folder / "ledger/");
    // The resource folder is created after the services were made, which works because the folder
    // store scans on each Load.
    std::filesystem::create_directories(folder / "pictures");
    ReplaceFileContent(folder / "pictures/IMGSHEET.png", "picture");
    EXPECT_EQ(services.resources->Load("IMGSHEET"), "picture");
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("EXAMPLE_ADDIN_FOLDER");
  ::unsetenv("EXAMPLE_RESOURCE_FOLDER");
  ::unsetenv("VELMORA_ADDIN_FOLDER");
}

}  // namespace
}  // namespace platform
