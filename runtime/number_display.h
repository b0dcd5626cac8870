#pragma once
// The display form of a single: a sign place and at most 7 significant digits, in fixed form (123.4567,
// .001, 1000000) or exponent form (1.234568E+07, 1E-08).

#include "runtime/string.h"

namespace rt {

String format_single(float value);

}  // namespace rt
