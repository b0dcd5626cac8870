#include "tests/session/expectations.h"

namespace session {
const Expectations expected{
    "Kolvex (real mode)     Press any key to start...",
    "Running                Press any key to stop and read results...",
    "KOLVEX  ",
};
}
