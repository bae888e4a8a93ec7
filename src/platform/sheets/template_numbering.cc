#include "platform/sheets/template_numbering.h"

#include "platform/values/case_fold.h"

namespace platform {

std::string TemplateNumbering::NextName(const std::string& template_path) {
  const size_t slash = template_path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? template_path : template_path.substr(slash + 1);
  // A name that is all extension (".xltx") is its own base, as a file of that name has no
  // extension to the host.
  const size_t dot = name.find_last_of('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return base + std::to_string(++last_[FoldCase(base)]);
}

}  // namespace platform
