// velmora: the stand-in for the desktop host. For now it shows that the host model's
// values are in place; it grows into the session runner.
#include <iostream>

#include "platform/values/variant.h"

int main() {
  platform::Variant v("Velmora Accounts");
  std::cout << v.DebugString() << "\n";
  return 0;
}
