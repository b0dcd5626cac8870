#include "tests/expected_texts.h"
#include "tests/expectations.h"

namespace session {
const Expectations expected{
    expected_texts::kolvex::banner,
    expected_texts::kolvex::running_line,
    expected_texts::kolvex::module_name,
};
}
