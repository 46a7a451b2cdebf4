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

# quillory_unity_builds(dir): every C++ target defined in dir and below it
# compiles its C++ sources QUILLORY_UNITY_BATCH at a time. The generated batch
# files include the sources by their path below the source root, so they read
# the same in every clone and ccache reuses objects directly across clones
# (CMake's own unity files name the sources by absolute path).
function(quillory_unity_builds dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    quillory_unity_builds(${subdir})
  endforeach()
  if(NOT QUILLORY_UNITY_BATCH GREATER 0)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity STREQUAL "OFF")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(content "")
    set(count 0)
    set(batch 0)
    set(batched)
    foreach(source ${sources})
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${dir}/${source})
      endif()
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${source} NORMALIZE under_root)
      get_source_file_property(skip ${source} DIRECTORY ${dir} SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(options ${source} DIRECTORY ${dir} COMPILE_OPTIONS)
      get_source_file_property(definitions ${source} DIRECTORY ${dir} COMPILE_DEFINITIONS)
      if(NOT under_root OR skip OR options OR definitions)
        continue()
      endif()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
      string(APPEND content "#include \"${relative}\"\n")
      list(APPEND batched ${source})
      math(EXPR count "${count} + 1")
      if(count EQUAL QUILLORY_UNITY_BATCH)
        quillory_write_unity(${target} ${batch} "${content}")
        math(EXPR batch "${batch} + 1")
        set(content "")
        set(count 0)
      endif()
    endforeach()
    if(count GREATER 0)
      quillory_write_unity(${target} ${batch} "${content}")
    endif()
    if(batched)
      set_source_files_properties(${batched} DIRECTORY ${dir} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
  endforeach()
endfunction()

function(quillory_write_unity target batch content)
  set(file ${CMAKE_BINARY_DIR}/unity/${target}_${batch}.cpp)
  # Rewritten only when it changes, so a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one compile for several sources of ${target}.\n${content}" @ONLY)
  target_sources(${target} PRIVATE ${file})
  # The batch files name the sources from the source root.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
