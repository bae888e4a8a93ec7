// Blocks of cells as the budget procedures read them: the host gives a scalar for one
// cell and a block for more, and the procedures always index a block.
//
// Not thread-safe.
#pragma once

#include "platform/values/variant.h"

namespace velmora {

// v itself when it is a block, else a 1 × 1 block holding it.
inline platform::VariantArray AsBlock(const platform::Variant& v) {
  if (v.IsArray()) return v.Array();
  platform::VariantArray block(1, 1);
  block(1, 1) = v;
  return block;
}

}  // namespace velmora
