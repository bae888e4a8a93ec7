/*
 * Finds resources by a name compared without regard to ASCII case. The folder store scans the
 * folder's regular files on every Load and compares each file's stem, upper-cased, with the
 * upper-cased name. The memory store keys its map by the upper-cased name. Every failure is
 * HostError 326.
 */
#include "platform/system/resources.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fmt/core.h>

#include "platform/system/files.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only a to z change; every other byte, including non-ASCII, is compared as it is.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

FolderResourceStore::FolderResourceStore(std::string folder) : folder_(WithTrailingSlash(std::move(folder))) {}

std::string FolderResourceStore::Load(std::string_view name) {
  const std::string wanted = UpperAscii(name);
  std::vector<std::string> matches;
  std::error_code error;
  // The error_code overloads keep a missing or unreadable folder from throwing filesystem_error.
  // The loop stops at the first error, which is reported below as 326.
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    // stem drops only the last extension: "imgsheet.png" gives "imgsheet", so a name that includes
    // ".png" finds nothing.
    if (UpperAscii(it->path().stem().string()) == wanted) matches.push_back(it->path().string());
  }
  if (error) {
    throw HostError(kErrResourceNotFound, fmt::format("Resource with identifier '{}' not found: cannot read the "
                                                      "resource folder {} ({})",
                                                      name, folder_, error.message()));
  }
  // An empty name is refused even if some file matched it.
  if (matches.empty() || name.empty()) {
    throw HostError(kErrResourceNotFound, fmt::format("Resource with identifier '{}' not found in {}", name, folder_));
  }
  // Only the first two matches are named, in directory order, which the filesystem does not fix.
  if (matches.size() > 1) {
    throw HostError(kErrResourceNotFound,
                    fmt::format("Resource with identifier '{}' is ambiguous: {} and {}", name, matches[0], matches[1]));
  }
  return ReadBinaryFile(matches[0]);
}

void MemoryResourceStore::Add(std::string_view name, std::string bytes) {
  resources_[UpperAscii(name)] = std::move(bytes);
}

std::string MemoryResourceStore::Load(std::string_view name) {
  const auto it = resources_.find(UpperAscii(name));
  if (it == resources_.end()) {
    throw HostError(kErrResourceNotFound, fmt::format("Resource with identifier '{}' not found", name));
  }
  return it->second;
}

std::string DefaultResourceFolder(const ProductIdentity& product) {
  // A variable that is set but empty falls back to the add-in folder.
  if (const char* configured = std::getenv(product.Variable("RESOURCE_FOLDER").c_str()); configured && *configured) {
    return WithTrailingSlash(configured);
  }
  return DefaultAddinFolder(product) + "resources/";
}

}  // namespace platform
