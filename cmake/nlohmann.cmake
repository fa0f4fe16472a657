# nlohmann-json, header-only, from the Debian package for both builds.
if(CMAKE_CROSSCOMPILING)
  # The package's CMake target would put all of /usr/include on the MinGW include path: expose
  # only the nlohmann folder instead.
  find_path(PELTO_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(nlohmann_include ${CMAKE_BINARY_DIR}/nlohmann-include)
  file(MAKE_DIRECTORY ${nlohmann_include})
  file(CREATE_LINK ${PELTO_NLOHMANN_DIR}/nlohmann ${nlohmann_include}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${nlohmann_include})
else()
  find_package(nlohmann_json 3.10 REQUIRED)
endif()
