#include "platform/values/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/values/conversions.h"

namespace platform {

std::string NumberAsText(double value) {
  if (value == 0 || !std::isfinite(value)) return FormatInvariant(value);
  // "d.dddddddddddddde+XX": the 15 significant digits and the power of ten of the first.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  std::string digits(1, buffer[0]);
  digits.append(buffer + 2, 14);
  const int exponent = std::atoi(buffer + 17);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());
  const int last = exponent - count + 1;  // the power of ten of the last digit
  std::string out = value < 0 ? "-" : "";
  if (exponent >= 15 || last < -15) {
    out += digits[0];
    if (count > 1) out += "." + digits.substr(1);
    return out + fmt::format("E{}{:02d}", exponent < 0 ? '-' : '+', std::abs(exponent));
  }
  if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + digits;
  if (count <= exponent + 1) return out + digits + std::string(exponent + 1 - count, '0');
  return out + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
}

}  // namespace platform
