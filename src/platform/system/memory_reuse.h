// How the process's allocator treats the large blocks a command of a big book allocates
// and frees: a statement's records, a table's values read as one block, a sheet's rows.
// By default the C library maps each block of more than a few megabytes from the system
// afresh and gives it back when it is freed, and returns freed memory at the top of the
// heap soon after; the next command then pays a page fault for every 4 KB it touches
// again, which on a virtual machine costs some 15 to 35 µs a page: loading a statement of
// 50,000 transactions took twice as long as with the memory kept. KeepFreedMemoryForReuse
// keeps blocks up to 32 MB in the heap and up to 128 MB of freed memory in the process,
// so that each command reuses what the last one freed. Memory the process has reached
// stays with it, at most that much more than it holds; peaks are unchanged.
//
// Called once, at the start of a program, before threads start.
#pragma once

namespace platform {

void KeepFreedMemoryForReuse();

}  // namespace platform
