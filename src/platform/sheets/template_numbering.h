// The names the host gives new books made from templates in one session: the template's
// name without its extension and a number counted per template, "Accounts Book1",
// "Accounts Book2", "Breakdown1"... Numbers are never reused, even when the earlier book
// was closed. Templates whose names differ only in the case of a letter ("Äpfel.xltx",
// "äPFEL.xltx") count on from one number, as the host tells book names apart with its one
// case folding and two of their books would otherwise share a name.
//
// A value: copy it to try a number and keep the copy only once the book is made, so that
// a template that fails to open takes none. Not for use from several threads at once.
#pragma once

#include <map>
#include <string>

namespace platform {

class TemplateNumbering {
 public:
  // The next name for a book made from the template at `template_path` (a path with "/" or
  // "\" between folders, or a bare file name), which it takes.
  std::string NextName(const std::string& template_path);

 private:
  std::map<std::string, int> last_;  // key: the template's base name, case folded
};

}  // namespace platform
