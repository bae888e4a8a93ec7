// A worksheet's protection: whether its contents are protected, with which password, and
// the options the host's Protect call takes (contents, drawing objects, scenarios,
// UserInterfaceOnly and the eleven Allow... flags). ProtectionOptions is a plain value:
// reading a sheet's protection gives a snapshot that can be handed back to Protect later,
// which is how code unprotects a sheet for a moment and restores it exactly.
//
// What protection refuses (enforced by Worksheet and Range):
//   - code writes to locked cells, unless the sheet was protected UserInterfaceOnly;
//   - user writes (Worksheet::CheckUserCanEdit) to locked cells, always;
//   - inserting or deleting rows and columns, formatting, hyperlinks and AutoFilter
//     changes that the Allow... flags do not permit.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <string>

namespace platform {

struct ProtectionOptions {
  bool drawing_objects = true;
  bool contents = true;
  bool scenarios = true;
  bool user_interface_only = false;
  bool allow_formatting_cells = false;
  bool allow_formatting_columns = false;
  bool allow_formatting_rows = false;
  bool allow_inserting_columns = false;
  bool allow_inserting_rows = false;
  bool allow_inserting_hyperlinks = false;
  bool allow_deleting_columns = false;
  bool allow_deleting_rows = false;
  bool allow_sorting = false;
  bool allow_filtering = false;
  bool allow_using_pivot_tables = false;
  // Not among Protect's arguments: whether the protection keeps the user from selecting
  // locked, or unlocked, cells. The model restricts no selection; a file's flags are
  // kept as read and written back.
  bool no_selecting_locked_cells = false;
  bool no_selecting_unlocked_cells = false;

  bool operator==(const ProtectionOptions&) const = default;
};

// The host's message for a write to a locked cell of a protected sheet.
inline constexpr const char* kProtectedCellMessage =
    "The cell or chart you are trying to change is protected and therefore read-only.";
inline constexpr const char* kWrongPasswordMessage =
    "The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure to use the "
    "correct capitalization.";

// Who is writing: code through the object model, or the user typing or pasting. Code may
// write through UserInterfaceOnly protection; the user never writes to locked cells.
enum class WriteOrigin { Code, User };

// Protection read from a file keeps the file's password hash as its password text, after
// a marker that starts with a character no one can type, so that saving writes the same
// hash back:
//   - kHashedPasswordMarker and the host's 16-bit hash ("CC3D"), which a password is
//     checked against;
//   - kSaltedHashMarker and the file's salted hash (its algorithm, hash, salt and spin
//     count, and the 16-bit hash if the file had one too, as the file reader lays them
//     out), which the model cannot check: no password lifts such a protection.
inline constexpr const char* kHashedPasswordMarker = "\x1bhash:";
inline constexpr const char* kSaltedHashMarker = "\x1bsalted:";

// The host's 16-bit password hash as four hex digits ("CC3D"); empty for "".
std::string PasswordHash(const std::string& password);
// Whether `password` lifts a protection set with `stored` (a password, or a hash as above).
bool PasswordOpens(const std::string& stored, const std::string& password);

}  // namespace platform
