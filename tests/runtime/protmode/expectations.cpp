#include "tests/expected_texts.h"
#include "tests/expectations.h"

namespace session {
const Expectations expected{
    expected_texts::zandry::banner,
    expected_texts::zandry::running_line,
    expected_texts::zandry::module_name,
};
}
