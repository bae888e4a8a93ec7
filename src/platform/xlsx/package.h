// The zip package under an Office Open XML file, on libzip. PackageReader reads whole
// parts by name; PackageWriter collects parts in memory and commits them to a temporary
// file beside the target, which is then renamed into place. Failures raise PackageError
// with a short reason; the workbook reader and writer add the file name.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace platform::xlsx {

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PackageReader {
 public:
  explicit PackageReader(const std::string& path);
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  bool Has(const std::string& part) const;
  std::vector<std::string> PartNames() const;
  // The whole part; PackageError when it is missing or cannot be inflated (truncated,
  // bad checksum).
  std::string Read(const std::string& part) const;

 private:
  zip* archive_ = nullptr;
};

class PackageWriter {
 public:
  void Add(const std::string& part, std::string content);
  // Writes every part to `path` through a temporary file in the same folder.
  void Commit(const std::string& path) const;

 private:
  std::vector<std::pair<std::string, std::string>> parts_;
};

}  // namespace platform::xlsx
