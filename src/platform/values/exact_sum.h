// An ExactSum adds and takes away doubles without rounding: it keeps the running total as
// a few non-overlapping doubles whose sum is exact (Shewchuk's partials), and Value()
// rounds that total once, to the nearest double (ties to even). So the value does not
// depend on the order of the additions, nor on values added and taken away again: a
// total kept up to date by changes (the old value out, the new one in) equals the total
// of the values as they stand, added up afresh in any order.
//
// Holds while no partial overflows: Overflowed() then tells, for good, and Value() is an
// infinity, to be shown as an error. Not thread-safe; cheap to copy (a handful of doubles
// for totals of amounts).
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace platform {

class ExactSum {
 public:
  void Add(double x) {
    if (!std::isfinite(x)) overflowed_ = true;
    size_t kept = 0;
    for (double y : partials_) {
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      const double high = x + y;
      const double low = y - (high - x);
      if (low != 0.0) partials_[kept++] = low;
      x = high;
    }
    if (!std::isfinite(x)) overflowed_ = true;
    partials_.resize(kept);
    partials_.push_back(x);
  }
  void Subtract(double x) { Add(-x); }

  bool Overflowed() const { return overflowed_; }

  // The exact total rounded once to the nearest double.
  double Value() const {
    if (overflowed_) return HUGE_VAL;
    size_t n = partials_.size();
    if (n == 0) return 0.0;
    double high = partials_[--n];
    double low = 0.0;
    while (n > 0) {
      const double x = high;
      const double y = partials_[--n];
      high = x + y;
      low = y - (high - x);
      if (low != 0.0) break;
    }
    // Half-way cases: the partials below decide which way the last rounding goes.
    if (n > 0 && ((low < 0.0 && partials_[n - 1] < 0.0) || (low > 0.0 && partials_[n - 1] > 0.0))) {
      const double y = low * 2.0;
      const double x = high + y;
      if (y == x - high) high = x;
    }
    return high;
  }

 private:
  std::vector<double> partials_;  // increasing magnitude, none overlapping
  bool overflowed_ = false;
};

}  // namespace platform
