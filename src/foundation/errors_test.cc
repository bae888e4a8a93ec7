#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/values/host_error.h"

namespace velmora {
namespace {

TEST(ErrorsTest, SystemErrorNumbers) {
  EXPECT_EQ(glHANDLED_ERROR, 9997);
  EXPECT_EQ(glUSER_ERROR, 9998);
  EXPECT_EQ(glUSER_INTERRUPT, 18);
}

TEST(ErrorsTest, EveryCaughtErrorReadsAsNumberAndDescription) {
  struct Case {
    const char* label;
    std::exception_ptr error;
    long number;
    std::string description;
  };
  const Case kCases[] = {
      {"own error", std::make_exception_ptr(AccountsError(glUSER_ERROR, "This Accounts Book is corrupt.")),
       glUSER_ERROR, "This Accounts Book is corrupt."},
      {"host error", std::make_exception_ptr(platform::HostError(9, "Subscript out of range")), 9,
       "Subscript out of range"},
      {"out of memory", std::make_exception_ptr(std::bad_alloc()), 7, "Out of memory"},
      {"other exception", std::make_exception_ptr(std::logic_error("broken invariant")), kErrInternal,
       "broken invariant"},
  };
  for (const auto& c : kCases) {
    ErrorInfo info = ErrorFromException(c.error);
    EXPECT_EQ(info.lNumber, c.number) << c.label;
    EXPECT_EQ(info.sDescription, c.description) << c.label;
  }
}

TEST(ErrorsTest, RaiseWithoutTextCarriesTheRunTimeWording) {
  try {
    Raise(kErrTypeMismatch);
    FAIL();
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), 13);
    EXPECT_EQ(e.Description(), "Type mismatch");
  }
  try {
    Raise(glHANDLED_ERROR);
    FAIL();
  } catch (const AccountsError& e) {
    EXPECT_FALSE(e.Description().empty());
  }
}

}  // namespace
}  // namespace velmora
