#include "runtime/clock.h"

#include "runtime/port.h"

namespace rt {

float clock_seconds() {
  const TimeOfDay time = port::time_of_day();
  const int minutes = time.hour * 60 + time.minute;
  // Every intermediate value is an integer below 2^24, so the working format holds it exactly; the
  // quotient is rounded to single once, when it is stored as the result.
  volatile long double hundredths = (static_cast<long double>(minutes) * 60 + time.second) * 100 +
                                    time.hundredths;
  return static_cast<float>(hundredths / 100.0L);
}

}  // namespace rt
