#include "transactions/table_block.h"

#include <utility>

namespace velmora {

platform::VariantArray BlockValues(const platform::Range& rng) {
  platform::Variant v = rng.Value();
  // The block is this value's alone: taken over, not copied value by value.
  if (v.IsArray()) return std::move(v.MutableArray());
  platform::VariantArray one(1, 1);
  one(1, 1) = v;
  return one;
}

}  // namespace velmora
