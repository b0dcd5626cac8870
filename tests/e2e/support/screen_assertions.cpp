/*
 * Checks what a PtyTerminal shows, as gtest results whose failure message holds the expectation
 * and the whole screen. Each row check reads one row, compares it and hands a mismatch to a shared
 * message builder; the search over all rows words its own, having no single row to quote. Nothing
 * here waits, so the output must have been pumped in before.
 */
#include "tests/e2e/support/screen_assertions.h"

#include <regex>

namespace e2e {

namespace {

// The views may point at temporaries: their text is streamed into the message before the return.
testing::AssertionResult failure(const PtyTerminal& t, int row, std::string_view expected,
                                 std::string_view found) {
  return testing::AssertionFailure() << "row " << row << ": expected " << expected
                                     << "\n  it reads \"" << found << "\"\nthe screen:\n"
                                     << t.screen_text();
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

}  // namespace

testing::AssertionResult row_is(const PtyTerminal& t, int row, std::string_view text, Trim trim) {
  const std::string found = t.row_text(row, trim);
  if (found == text) return testing::AssertionSuccess();
  return failure(t, row, quoted(text), found);
}

testing::AssertionResult row_starts_with(const PtyTerminal& t, int row, std::string_view prefix,
                                         Trim trim) {
  const std::string found = t.row_text(row, trim);
  if (found.starts_with(prefix)) return testing::AssertionSuccess();
  return failure(t, row, "to begin with " + quoted(prefix), found);
}

testing::AssertionResult row_contains(const PtyTerminal& t, int row, std::string_view text) {
  // Untrimmed, so a text that ends in blanks can be found at the row's end too.
  const std::string found = t.row_text(row, Trim::none);
  if (found.find(text) != std::string::npos) return testing::AssertionSuccess();
  return failure(t, row, "to hold " + quoted(text), found);
}

testing::AssertionResult row_matches(const PtyTerminal& t, int row, const std::string& pattern) {
  const std::string found = t.row_text(row);
  // The pattern must cover the whole row: "b" fails on "abc", ".*b.*" passes. A malformed one
  // throws std::regex_error.
  if (std::regex_match(found, std::regex(pattern))) return testing::AssertionSuccess();
  return failure(t, row, "to match /" + pattern + "/", found);
}

testing::AssertionResult screen_shows(const PtyTerminal& t, std::string_view text) {
  for (int row = 1; row <= t.rows(); ++row) {
    // Rows are searched one by one, so a text wrapped onto the next row is not found.
    if (t.row_text(row, Trim::none).find(text) != std::string::npos) {
      return testing::AssertionSuccess();
    }
  }
  return testing::AssertionFailure()
         << "expected " << quoted(text) << " on the screen; it is not there:\n"
         << t.screen_text();
}

}  // namespace e2e
