# Writes the page `source` to `output` with `date` and `version` in its header line
# (.TH NAME SECTION "date" "command version" ...), then `output`.gz, compressed with `gzip` without
# a time stamp so that the same page gives the same bytes.
file(READ ${source} text)
set(header "^\\.TH ([^ \n]+) ([1-9]) \"[^\"\n]*\" \"([^\" \n]+)[^\"\n]*\"")
if(NOT text MATCHES "${header}")
  message(FATAL_ERROR "${source}: the first line is not .TH NAME SECTION \"date\" \"command\"")
endif()
string(REGEX REPLACE "${header}" ".TH \\1 \\2 \"${date}\" \"\\3 ${version}\"" stamped "${text}")
file(WRITE ${output} "${stamped}")
execute_process(COMMAND ${gzip} -9nc ${output} OUTPUT_FILE ${output}.gz RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${output}: ${result}")
endif()
