#pragma once
// Assertions on a PtyTerminal's screen, for EXPECT_TRUE and ASSERT_TRUE: a failure says what was
// expected, what stood there instead, and shows the whole screen.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {

// Row `row` (1-based) reads `text`, trimmed as row_text trims it.
testing::AssertionResult row_is(const PtyTerminal& t, int row, std::string_view text,
                                Trim trim = Trim::trailing);
// Row `row` begins with `prefix`.
testing::AssertionResult row_starts_with(const PtyTerminal& t, int row, std::string_view prefix,
                                         Trim trim = Trim::trailing);
// `text` stands somewhere in row `row`.
testing::AssertionResult row_contains(const PtyTerminal& t, int row, std::string_view text);
// The whole of row `row` matches the regular expression `pattern` (ECMAScript).
testing::AssertionResult row_matches(const PtyTerminal& t, int row, const std::string& pattern);
// `text` stands somewhere on the screen, within one row.
testing::AssertionResult screen_shows(const PtyTerminal& t, std::string_view text);

}  // namespace e2e
