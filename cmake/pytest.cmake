# Black-box tests: each pytest file is one CTest test, run by Debian's Python against the
# programs of this build tree. Under the Windows preset the programs run in a Wine prefix that
# the test run creates itself (fixture "wine", see tests/CMakeLists.txt).
set(PELTO_PYTHON /usr/bin/python3)
set(PELTO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
if(CMAKE_CROSSCOMPILING)
  set(PELTO_PLATFORM windows)
else()
  set(PELTO_PLATFORM linux)
endif()

function(pelto_pytest name file)
  add_test(NAME ${name}
           COMMAND ${PELTO_PYTHON} -m pytest -q -p no:cacheprovider -rs ${file}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
  set(env "PELTO_PLATFORM=set:${PELTO_PLATFORM}" "PELTO_BIN=set:${CMAKE_BINARY_DIR}/bin"
          "PYTHONDONTWRITEBYTECODE=set:1")
  if(CMAKE_CROSSCOMPILING)
    list(APPEND env "WINEPREFIX=set:${PELTO_WINEPREFIX}" "WINEDEBUG=set:-all"
         "WINEDLLOVERRIDES=set:winedbg.exe=d")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${env}")
endfunction()
