# KZ_SANITIZE: sanitizers for every target of the build, as -fsanitize= takes them
# ("address,undefined" or "thread"; empty for none). A finding ends the process (no recovery), so a
# test that meets one fails; the test presets send the reports to <build>/sanitizer-reports.
include_guard(GLOBAL)

set(KZ_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address,undefined or thread")
set_property(CACHE KZ_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")

if(KZ_SANITIZE)
  add_compile_options(-fsanitize=${KZ_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KZ_SANITIZE})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sanitizer-reports)
endif()

# Whether the build carries sanitizers, from KZ_SANITIZE or flags given by hand.
if(KZ_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(KZ_SANITIZED ON)
else()
  set(KZ_SANITIZED OFF)
endif()
