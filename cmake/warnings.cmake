# The warnings every build of the kit's own code must pass without one. PELTO_WERROR (set by every
# preset) makes each of them an error; third-party code is kept out of the count: imported
# targets' headers (Qt, GoogleTest, nlohmann-json) are system includes, and what is compiled from
# others' sources (GoogleTest in the cross build) is built without warnings.
option(PELTO_WERROR "Treat compiler warnings as errors" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(pelto_warnings -Wall -Wextra -Wno-missing-field-initializers -Wshadow
      -Wmissing-declarations -Wnull-dereference -Wcast-qual -Wformat=2)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND pelto_warnings -Wduplicated-cond -Wlogical-op)
    # The sanitizers' instrumentation gives g++ 12 false "may be used uninitialized" inside
    # libstdc++ (std::regex's std::function); the builds without them keep the warning.
    if(PELTO_SANITIZERS)
      list(APPEND pelto_warnings -Wno-maybe-uninitialized)
    endif()
  endif()
  if(PELTO_WERROR)
    list(APPEND pelto_warnings -Werror)
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${pelto_warnings}>")
  # C++ only: the generated Wayland client code is C. -Wuseless-cast stays off: the casts it
  # finds (to int64_t, to size_t) are needed where the types differ, on the other platform.
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>")
endif()
