#pragma once
// The display form of a single: a sign place and at most 7 significant digits, in fixed form
// (123.4567, .001, 1000000) or exponent form (1.234568E+07, 1E-08). The sign place is "-" for a
// negative value, else a blank (zero of either sign is " 0"). An infinity or a NaN, which the run
// time's arithmetic never hands over, is the sign place and INF or NAN: " INF", "-INF", " NAN", and
// "-NAN" for a NaN with its sign bit set, such as the x87's default NaN.

#include <cstddef>

#include "runtime/string.h"

namespace rt {

// The longest display form, the exponent form: the sign place, seven digits, the point and E+XX.
inline constexpr std::size_t longest_display_form = 1 + 7 + 1 + 4;

String format_single(float value);

}  // namespace rt
