#include "platform/sheets/protection.h"

#include <charconv>
#include <string_view>

#include <fmt/format.h>

namespace platform {

std::string PasswordHash(const std::string& password) {
  if (password.empty()) return "";
  unsigned hash = 0;
  for (auto it = password.rbegin(); it != password.rend(); ++it) {
    hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF);
    hash ^= static_cast<unsigned char>(*it);
  }
  hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF);
  hash ^= static_cast<unsigned>(password.size());
  hash ^= 0xCE4B;
  return fmt::format("{:04X}", hash);
}

bool PasswordOpens(const std::string& stored, const std::string& password) {
  if (password == stored) return true;
  const std::string_view hashed = kHashedPasswordMarker;
  if (stored.rfind(hashed, 0) == 0) {
    // Compared as numbers: the file's hex digits may be in either case, or fewer.
    std::string_view hash = std::string_view(stored).substr(hashed.size());
    unsigned value = 0;
    auto [end, error] = std::from_chars(hash.data(), hash.data() + hash.size(), value, 16);
    if (error != std::errc() || end != hash.data() + hash.size() || password.empty()) return false;
    return value == std::stoul(PasswordHash(password), nullptr, 16);
  }
  return false;
}

}  // namespace platform
