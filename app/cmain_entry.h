// The add-in workbook's entry object in a real run: a new CMain of the component, called
// through the AddinEntry interface the macro shim speaks.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <memory>

#include "addin_shim.h"

namespace velmora_app {

std::shared_ptr<AddinEntry> MakeCMainEntry();

}  // namespace velmora_app
