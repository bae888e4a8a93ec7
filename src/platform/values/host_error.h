// HostError is what the host model throws where the real host raises a run-time error in
// the code that drives it: a write to a protected cell, a reference off the sheet, a name
// that is no reference, a type mismatch. It carries the run-time error number (1004 for
// most object-model failures, 13 type mismatch, 6 overflow, 9 subscript out of range) and
// the host's wording where a user will read it.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class HostError : public std::runtime_error {
 public:
  HostError(int number, const std::string& description) : std::runtime_error(description), number_(number) {}
  int Number() const { return number_; }

 private:
  int number_;
};

// Run-time error numbers the host model raises.
inline constexpr int kErrOverflow = 6;
inline constexpr int kErrSubscriptOutOfRange = 9;
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrObjectRequired = 424;
inline constexpr int kErrObjectModel = 1004;  // "Application-defined or object-defined error" and kin

}  // namespace platform
