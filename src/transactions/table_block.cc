#include "transactions/table_block.h"

namespace velmora {

platform::VariantArray BlockValues(const platform::Range& rng) {
  platform::Variant v = rng.Value();
  if (v.IsArray()) return v.Array();
  platform::VariantArray one(1, 1);
  one(1, 1) = v;
  return one;
}

}  // namespace velmora
