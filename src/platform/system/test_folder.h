// A fresh, empty temporary folder for one test, removed with everything in it afterwards,
// and folders laid out in it for tests of symbolic links.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {

class TestFolder {
 public:
  TestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "system-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TestFolder() {
    std::error_code ignored;  // a leftover temporary folder is not worth failing a test for
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// In `base`, the folder "elsewhere/docs" reached as "docs" through a link, holding
// "link.xlsx", the relative link "../books/real.xlsx": it leads to "elsewhere/books/real.xlsx"
// (no file yet), beside the real folder, not into "books" beside "docs" (made, empty, for a
// namesake).
inline void MakeLinkedFolders(const std::filesystem::path& base) {
  std::filesystem::create_directories(base / "elsewhere/docs");
  std::filesystem::create_directories(base / "elsewhere/books");
  std::filesystem::create_directories(base / "books");
  std::filesystem::create_directory_symlink("elsewhere/docs", base / "docs");
  std::filesystem::create_symlink("../books/real.xlsx", base / "elsewhere/docs/link.xlsx");
}

}  // namespace platform
