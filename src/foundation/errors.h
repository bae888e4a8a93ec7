// Failures travel through Velmora Accounts as numbered errors, as the run time the design
// was written for raises them: an AccountsError carries the error number and its
// description. The system's own numbers are glHANDLED_ERROR (a called procedure failed and
// its failure is already logged), glUSER_ERROR (a text meant for the user) and
// glUSER_INTERRUPT (the user pressed Esc); every other number is a run-time or host error.
//
// Error frames catch whatever a body throws — an AccountsError, a platform::HostError from
// the host model, or any other exception — and read it as an ErrorInfo through
// ErrorFromException, so that one rule decides the number and description of each.
//
// Not thread-safe; the add-in runs on the host's UI thread.
#pragma once

#include <exception>
#include <memory>
#include <string>

namespace velmora {

// The system's own error numbers.
inline constexpr long glHANDLED_ERROR = 9997;
inline constexpr long glUSER_ERROR = 9998;
inline constexpr long glUSER_INTERRUPT = 18;

// Run-time error numbers the foundation raises itself, with the run time's wording.
inline constexpr long kErrInvalidProcedureCall = 5;  // "Invalid procedure call or argument"
inline constexpr long kErrOverflow = 6;              // "Overflow"
inline constexpr long kErrSubscriptOutOfRange = 9;   // "Subscript out of range"
inline constexpr long kErrTypeMismatch = 13;         // "Type mismatch"
inline constexpr long kErrInternal = 51;             // "Internal error"
inline constexpr long kErrFileNotFound = 53;         // "File not found"
inline constexpr long kErrObjectNotSet = 91;         // "Object variable or With block variable not set"
inline constexpr long kErrDuplicateKey = 457;  // "This key is already associated with an element of this collection"

// The run time's description of one of the numbers above; "" for any other number.
std::string RuntimeErrorText(long number);

class AccountsError : public std::exception {
 public:
  AccountsError(long number, std::string description) : number_(number), description_(std::move(description)) {}

  long Number() const { return number_; }
  const std::string& Description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  long number_;
  std::string description_;
};

// Raises an error. Every raise carries a description, so that whatever reaches the user
// names what went wrong; with none given, the run time's own wording of the number is used.
[[noreturn]] void Raise(long number, std::string description);
[[noreturn]] void Raise(long number);

// Ends the current procedure when a step it called returned False. The step has already
// told the user (or logged) why, so the frame that catches glHANDLED_ERROR adds nothing.
inline void Check(bool bResult) {
  if (!bResult) Raise(glHANDLED_ERROR);
}

// The object `object` points to. An object that is none raises kErrObjectNotSet, as the
// run time does when code uses an object variable that holds Nothing: a sheet or book
// missing in an exit section fails that step (ignored there), never the whole process.
template <class T>
T& Deref(const std::shared_ptr<T>& object) {
  if (!object) Raise(kErrObjectNotSet);
  return *object;
}

// The number and description of a caught error, as an error frame reads them.
struct ErrorInfo {
  long lNumber = 0;
  std::string sDescription;
};

// AccountsError and platform::HostError keep their number; std::bad_alloc reads as 7
// "Out of memory"; any other exception as kErrInternal with its what() text.
ErrorInfo ErrorFromException(std::exception_ptr error);

}  // namespace velmora
