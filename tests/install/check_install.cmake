# Installs the build tree `build_dir` into `prefix` and checks the tree: exactly the two programs
# and the measuring command in bin/, their compressed manual pages in share/man/man1, the copyright
# file and changelog in share/doc/kolvex-zandry; each installed program starts (its banner on a
# redirected output, run through `emulator` when one is given); each program's page formats with
# `man` (path in `man`) without a warning.
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${build_dir} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
set(expected bin/kolvex bin/kzmeasure bin/zandry share/doc/kolvex-zandry/changelog.gz
    share/doc/kolvex-zandry/copyright share/man/man1/kolvex.1.gz share/man/man1/kzmeasure.1.gz
    share/man/man1/zandry.1.gz)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

# One key on standard input starts a run; the end of the input then ends the program.
set(key_file ${prefix}.key)
file(WRITE ${key_file} "x")
foreach(program_and_banner
        "kolvex;Kolvex (real mode)     Press any key to start..."
        "zandry;Zandry (protected mode)   Press any key to start...")
  list(GET program_and_banner 0 program)
  list(GET program_and_banner 1 banner)
  # Compared in hexadecimal: execute_process and file(READ) turn the CR LF line ends into LF.
  execute_process(COMMAND ${emulator} ${prefix}/bin/${program} INPUT_FILE ${key_file}
                  OUTPUT_FILE ${prefix}.out RESULT_VARIABLE result TIMEOUT 20)
  file(READ ${prefix}.out output)
  file(READ ${prefix}.out output_hex HEX)
  string(HEX "${banner}\r\n" banner_hex)
  string(FIND "${output_hex}" "${banner_hex}" at)
  if(NOT result EQUAL 0 OR NOT at EQUAL 0)
    message(FATAL_ERROR "installed ${program}: status ${result}, output:\n${output}")
  endif()

  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80
                          ${man} --warnings -l ${prefix}/share/man/man1/${program}.1.gz
                  OUTPUT_VARIABLE page ERROR_VARIABLE warnings RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man ${program}.1: status ${result}\n${warnings}")
  endif()
  foreach(section NAME SYNOPSIS DESCRIPTION KEYS "THE REPORT LINE" ENVIRONMENT
          "REDIRECTED INPUT AND OUTPUT" "EXIT STATUS")
    string(FIND "${page}" "\n${section}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "man ${program}.1 has no section ${section}:\n${page}")
    endif()
  endforeach()
endforeach()
