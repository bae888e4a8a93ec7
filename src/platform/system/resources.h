// The component's own resources, the bitmaps and images that button faces and menus show,
// found by name. A name is compared without regard to ASCII letter case, as the run time's
// resource loader does for these resources.
//
// FolderResourceStore reads them from a folder: the resource NAME is the one file there
// whose name without its extension is NAME ("IMGSHEET" is imgsheet.png or IMGSHEET.bmp).
// A missing resource raises HostError 326 "Resource with identifier 'NAME' not found", with
// the folder named; two files that answer one name raise error 326 too, naming both.
// Not thread-safe.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/system/product_identity.h"

namespace platform {

inline constexpr int kErrResourceNotFound = 326;

class ResourceStore {
 public:
  virtual ~ResourceStore() = default;
  // The bytes of the resource.
  virtual std::string Load(std::string_view name) = 0;
};

class FolderResourceStore : public ResourceStore {
 public:
  explicit FolderResourceStore(std::string folder);
  std::string Load(std::string_view name) override;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

// Resources added by a test.
class MemoryResourceStore : public ResourceStore {
 public:
  void Add(std::string_view name, std::string bytes);
  std::string Load(std::string_view name) override;

 private:
  std::map<std::string, std::string> resources_;  // by upper-cased name
};

// The product's PREFIX_RESOURCE_FOLDER variable when set, else the folder "resources" in
// the add-in folder. Ends with "/".
std::string DefaultResourceFolder(const ProductIdentity& product);

}  // namespace platform
