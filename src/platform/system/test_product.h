// The identity the system tests run under: that of the program the host model serves, so
// that the tests read and write the names and folders a real run uses.
#pragma once

#include "platform/system/product_identity.h"

namespace platform {

inline const ProductIdentity kTestProduct{"Velmora Accounts", "velmora", "VELMORA_"};

}  // namespace platform
