// Memory figures for the benchmarks: heap bytes in use (what a book holds once built)
// and the process's peak resident size. Run one benchmark per process
// (--benchmark_filter) when the peak matters: it only ever grows.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::bench {

inline size_t HeapInUse() {
  malloc_trim(0);
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

inline double PeakResidentMegabytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM"), 0 where there is none.
inline double StatusMegabytes(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  double megabytes = 0;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') megabytes = std::atof(line + length + 1) / 1024.0;
  std::fclose(status);
  return megabytes;
}

// The resident size now, with the heap's free memory given back first: what the process
// holds, not what it held once.
inline double ResidentMegabytes() {
  malloc_trim(0);
  return StatusMegabytes("VmRSS");
}

// Starts the peak resident size again from the present size, so that the peak of one step
// (a sort of a sheet built before) shows apart from what building took. The peak since is
// PeakResidentSinceResetMegabytes; where the system does not allow it, that is the peak
// since the process started.
inline void ResetPeakResident() {
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}
inline double PeakResidentSinceResetMegabytes() { return StatusMegabytes("VmHWM"); }

}  // namespace platform::bench
