# libFuzzer targets (preset fuzz, Debian's clang with its fuzzer runtime). Each target sits beside
# the code it exercises and links only pelto_common and the portable cores, all built here with
# the fuzzer's coverage and with AddressSanitizer and UndefinedBehaviorSanitizer. Its seed corpus
# is checked in as fuzz_corpus/<target>/ beside it; scripts/fuzz runs every target for a set time.
option(PELTO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(PELTO_FUZZ_FOLDER ${CMAKE_BINARY_DIR}/fuzz)

if(PELTO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELTO_FUZZ needs clang (the preset fuzz sets it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(pelto_fuzz_targets)
  file(WRITE ${PELTO_FUZZ_FOLDER}/targets.txt "")
endif()

# pelto_fuzz_target(NAME SOURCE LIBRARY...): the target NAME from SOURCE, its corpus in
# fuzz_corpus/NAME beside SOURCE; listed in build/<preset>/fuzz/targets.txt for scripts/fuzz.
function(pelto_fuzz_target name source)
  if(NOT PELTO_FUZZ)
    return()
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PELTO_FUZZ_FOLDER})
  add_dependencies(pelto_fuzz_targets ${name})
  get_filename_component(source_path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(source_folder ${source_path} DIRECTORY)
  file(APPEND ${PELTO_FUZZ_FOLDER}/targets.txt "${name} ${source_folder}/fuzz_corpus/${name}\n")
endfunction()
