# The Debian changelog made from a Markdown changelog: the introduction left out, a paragraph and
# the items (one continued on a second line) each one item wrapped at 80 columns, semicolons kept,
# an entry a release signed on its date's weekday; and that weekday across the leap-year rules.
include(${source_dir}/packaging/debian_changelog.cmake)

foreach(date_and_day "2027 1 1;5" "2024 2 29;4" "2000 3 1;3" "1900 3 1;4" "2100 1 1;5")
  list(GET date_and_day 0 date)
  list(GET date_and_day 1 expected)
  string(REPLACE " " ";" date "${date}")
  kz_weekday(${date} weekday)
  if(NOT weekday EQUAL expected)
    message(FATAL_ERROR "weekday of ${date}: ${weekday}, expected ${expected}")
  endif()
endforeach()

file(WRITE ${work_dir}/CHANGELOG.md [=[
# Changelog

What comes before the first release; left out.

## 1.1.0 (2024-02-29)

A paragraph long enough that it has to be wrapped at eighty columns by the conversion; a semicolon.

- An item
  continued on a second line.
- `code`; another item.

## 1.0.0 (2000-03-01)

- The first.
]=])
kz_debian_changelog(${work_dir}/CHANGELOG.md pkg "A B <a@b.example>" ${work_dir}/changelog)
file(READ ${work_dir}/changelog made)
set(expected [=[
pkg (1.1.0) unstable; urgency=medium

  * A paragraph long enough that it has to be wrapped at eighty columns by the
    conversion; a semicolon.
  * An item continued on a second line.
  * `code`; another item.

 -- A B <a@b.example>  Thu, 29 Feb 2024 12:00:00 +0000

pkg (1.0.0) unstable; urgency=medium

  * The first.

 -- A B <a@b.example>  Wed, 01 Mar 2000 12:00:00 +0000
]=])
if(NOT made STREQUAL expected)
  message(FATAL_ERROR "made:\n${made}\nexpected:\n${expected}")
endif()
