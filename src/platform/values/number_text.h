// Numbers turned into text by a formula (="x"&A1, LEN(A1)), as the host writes them: at
// most 15 significant digits, written out in full unless that takes a 16th digit before
// the point or more than 15 after it ("0.000001", "123456789012345"), otherwise in
// scientific form ("1E+15", "1.23456789012346E+17", "3.33333333333333E-02", "1E-20").
// Invariant locale ("." decimal, no grouping). Pure; safe from any thread.
#pragma once

#include <string>

namespace platform {

std::string NumberAsText(double value);

}  // namespace platform
