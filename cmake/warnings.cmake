# The warnings every build of the kit's own code must pass without one. PELTO_WERROR (on by
# default, so in every preset CI builds) makes each of them an error; third-party code is kept out
# of the count: imported targets' headers (Qt, GoogleTest, nlohmann-json) are system includes, and
# what is compiled from others' sources (GoogleTest in the cross build) is built without warnings.
option(PELTO_WERROR "Treat compiler warnings as errors" ON)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(pelto_warnings -Wall -Wextra -Wno-missing-field-initializers -Wshadow
      -Wmissing-declarations -Wnull-dereference -Wcast-qual -Wformat=2)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND pelto_warnings -Wduplicated-cond -Wlogical-op)
  endif()
  if(PELTO_WERROR)
    list(APPEND pelto_warnings -Werror)
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${pelto_warnings}>")
endif()
