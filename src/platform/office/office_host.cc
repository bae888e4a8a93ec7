/*
 * Implements the recording calls of RecordingOfficeHost: each call appends one line, naming the
 * call and its argument, to calls in call order.
 */
#include "platform/office/office_host.h"

#include <fmt/format.h>

namespace platform {

void RecordingOfficeHost::RunMacro(const std::string& name) { calls.push_back("RunMacro " + name); }

void RecordingOfficeHost::RunBuiltIn(int id) { calls.push_back(fmt::format("RunBuiltIn {}", id)); }

void RecordingOfficeHost::RunBuiltInCommand(const std::string& id_mso) {
  calls.push_back("RunBuiltInCommand " + id_mso);
}

}  // namespace platform
