#include <gtest/gtest.h>

#include "runtime/console_operations.h"
#include "runtime/port.h"
#include "tests/fake_host/fake_host.h"
#include "platform/dos/machine.h"

namespace {

struct Case {
  host::TimeOfDay time;
  float seconds;
};

// The seconds since midnight, as the nearest single-precision number.
TEST(ClockSeconds, SinceMidnightAsSingle) {
  const Case cases[] = {
      {{0, 0, 0, 0}, 0.0f},
      {{0, 0, 0, 1}, 0.009999999776482582f},
      {{0, 0, 0, 5}, 0.05000000074505806f},
      {{6, 30, 15, 27}, 23415.26953125f},
      {{12, 0, 0, 0}, 43200.0f},
      {{12, 0, 0, 1}, 43200.01171875f},
      {{23, 59, 59, 95}, 86399.953125f},
      {{23, 59, 59, 99}, 86399.9921875f},
  };
  for (const Case& c : cases) {
    fake::Config config;
    config.time = c.time;
    fake::reset(config);
    dos::power_on();
    EXPECT_EQ(rt::clock_seconds(), c.seconds) << int(c.time.hour) << ":" << int(c.time.minute);
  }
}

}  // namespace
