#pragma once
// The display form of a single: a sign place and at most 7 significant digits, in fixed form
// (123.4567, .001, 1000000) or exponent form (1.234568E+07, 1E-08). The sign place is "-" for a
// negative value, else a blank (zero of either sign is " 0"). An infinity or a NaN, which the run
// time's arithmetic never hands over, is the sign place and INF or NAN: " INF", "-INF", " NAN", and
// "-NAN" for a NaN with its sign bit set, such as the x87's default NaN.

#include "runtime/string.h"

namespace rt {

String format_single(float value);

}  // namespace rt
