# Everything the Windows preset needs to run tests under Wine, in one place: the prefix that the
# test run creates itself and the environment of every test that runs a Windows program.
set(PELTO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(PELTO_WINE_ENVIRONMENT
    "WINEPREFIX=set:${PELTO_WINEPREFIX}" "WINEDEBUG=set:-all" "WINEDLLOVERRIDES=set:winedbg.exe=d")

# Under the Windows preset: the test waits for the fresh prefix and gets the Wine environment
# on top of `environment` (a list of ENVIRONMENT_MODIFICATION entries). Natively: only those.
function(pelto_test_environment test)
  set(environment ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND environment ${PELTO_WINE_ENVIRONMENT})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
  if(environment)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION "${environment}")
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING)
  # A fresh Wine prefix for every test run, with a persistent wineserver while the tests run.
  set(wine_scripts ${PROJECT_SOURCE_DIR}/tests/wine)
  add_test(NAME wine_prefix_setup COMMAND ${wine_scripts}/setup-prefix ${PELTO_WINEPREFIX})
  add_test(NAME wine_prefix_cleanup COMMAND ${wine_scripts}/cleanup-prefix ${PELTO_WINEPREFIX})
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine)
endif()
