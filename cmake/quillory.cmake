# Helpers shared by every package's CMakeLists.

# quillory_library(name SOURCES ... DEPS ...): a static, position-independent library.
function(quillory_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC quillory_base ${ARG_DEPS})
endfunction()

# quillory_test(name SOURCES ... DEPS ...): a GoogleTest program registered with ctest.
function(quillory_test name)
  if(NOT QUILLORY_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quillory_base ${ARG_DEPS} GTest::gtest GTest::gmock)
  # One ctest entry per program: a process per test case would pay GTK start-up each time.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# quillory_bench(name SOURCES ... DEPS ...): a Google Benchmark program under bench/.
function(quillory_bench name)
  if(NOT QUILLORY_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quillory_base ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# quillory_plugin(name SOURCES ... DEPS ...): a native plug-in, lib<name>.so in
# the bundle's lib/, exporting only what its sources mark visible.
function(quillory_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC engine_embedding PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${BUNDLE_LIB_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
