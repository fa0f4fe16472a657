# Sanitizer builds (preset linux-asan): every program and test of the kit is built with the named
# sanitizers, and a run of the tests fails when any sanitized process has written a report, even
# one whose exit a test did not look at (a killed host, a child of a child).
set(PELTO_SANITIZERS "" CACHE STRING "Sanitizers to build with, for example address,undefined")
set(PELTO_SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)

if(PELTO_SANITIZERS)
  add_compile_options(-fsanitize=${PELTO_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${PELTO_SANITIZERS})
  add_test(NAME sanitizer_reports_clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${PELTO_SANITIZER_REPORTS})
  add_test(NAME sanitizer_reports_none
           COMMAND ${CMAKE_COMMAND} -DFOLDER=${PELTO_SANITIZER_REPORTS}
                   -P ${CMAKE_CURRENT_LIST_DIR}/check-sanitizer-reports.cmake)
  set_tests_properties(sanitizer_reports_clear PROPERTIES FIXTURES_SETUP sanitizers)
  set_tests_properties(sanitizer_reports_none PROPERTIES FIXTURES_CLEANUP sanitizers)
endif()

# Puts a test under the sanitizers' watch: reports go to files, and the first one ends the process.
# A failed allocation throws as in the product instead of ending the process with a report.
function(pelto_sanitized_test name)
  if(NOT PELTO_SANITIZERS)
    return()
  endif()
  set(reports ${PELTO_SANITIZER_REPORTS})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
    "ASAN_OPTIONS=set:log_path=${reports}/asan:halt_on_error=1:detect_leaks=1:allocator_may_return_null=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=set:log_path=${reports}/ubsan:halt_on_error=1:print_stacktrace=1"
    "PELTO_SANITIZED=set:1")
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED sanitizers)
endfunction()

# Test tools play the parts of other programs (one of them crashes on purpose): never sanitized.
function(pelto_unsanitized target)
  if(PELTO_SANITIZERS)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()
