#pragma once
// The clock the driver reads: the time of day as seconds.

namespace rt {

// Seconds since midnight of the time of day, in hundredths.
float clock_seconds();

}  // namespace rt
