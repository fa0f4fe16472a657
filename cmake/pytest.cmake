# Black-box tests: each pytest file is one CTest test, run by Debian's Python against the
# programs of this build tree (bin/) and the test tools (test-tools/); the options common to
# these runs and to a run of the whole tree by hand are in tests/pytest.ini.
set(PELTO_PYTHON /usr/bin/python3)
if(CMAKE_CROSSCOMPILING)
  set(PELTO_PLATFORM windows)
else()
  set(PELTO_PLATFORM linux)
endif()

function(pelto_pytest name file)
  add_test(NAME ${name}
           COMMAND ${PELTO_PYTHON} -m pytest -q ${file}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
  pelto_test_environment(${name}
    "PELTO_PLATFORM=set:${PELTO_PLATFORM}" "PELTO_BIN=set:${CMAKE_BINARY_DIR}/bin"
    "PELTO_TOOLS=set:${CMAKE_BINARY_DIR}/test-tools" "PYTHONDONTWRITEBYTECODE=set:1")
  pelto_sanitized_test(${name})
endfunction()
