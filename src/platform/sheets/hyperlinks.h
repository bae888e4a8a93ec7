// Hyperlinks of a worksheet: an anchor area, an Address (a file or URL; empty for a place
// in the same workbook), a SubAddress (a defined name or a reference in the workbook), a
// screen tip and the text displayed in the anchor cell. Anchors follow row and column
// insertion and deletion; a hyperlink whose anchor is deleted disappears.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <string>

#include "platform/formula/reference.h"

namespace platform {

struct Hyperlink {
  Area anchor;
  std::string address;
  std::string sub_address;
  std::string screen_tip;
  std::string text_to_display;

  bool operator==(const Hyperlink&) const = default;
};

}  // namespace platform
