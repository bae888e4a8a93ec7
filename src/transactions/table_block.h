// Reading and writing a transaction table's cells as one block of values, the way every
// procedure of the transaction sheets touches many rows: one read or one write per block,
// never cell by cell.
//
// Not thread-safe.
#pragma once

#include "platform/sheets/range.h"
#include "platform/values/variant.h"

namespace velmora {

// The values of rng as rows by columns, also when rng is a single cell (the host then
// hands back one value, not a block).
platform::VariantArray BlockValues(const platform::Range& rng);

}  // namespace velmora
