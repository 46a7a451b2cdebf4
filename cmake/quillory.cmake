# Helpers shared by every package's CMakeLists.

# quillory_library(name SOURCES ... DEPS ...): one of the project's libraries.
# With QUILLORY_SHARED_LIBS (the default) it is a shared object in build/lib,
# which the programs that test, measure or show it load, so its code is on disk
# once instead of in every one of them. The shipped artifacts (the application
# library, the plug-ins) link its static twin, name_static: a thin archive of
# the same objects, resolved by quillory_static_twins() at the end of the
# configure step. Without it, name is that static library itself.
function(quillory_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(QUILLORY_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QUILLORY_LIBRARY_DIR})
    add_library(${name}_static STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${name}>)
    set_target_properties(${name}_static PROPERTIES UNITY_BUILD OFF QUILLORY_STATIC_TWIN ON)
    set_property(GLOBAL APPEND PROPERTY QUILLORY_LIBRARIES ${name})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES QUILLORY_LIBRARY ON)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC quillory_base ${ARG_DEPS})
endfunction()

# quillory_library_group(name LINKS ...): a name standing for other project
# libraries (an interface library), with a static twin of its own.
function(quillory_library_group name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  if(QUILLORY_SHARED_LIBS)
    add_library(${name}_static INTERFACE)
    set_target_properties(${name} PROPERTIES QUILLORY_LIBRARY ON)
    set_property(GLOBAL APPEND PROPERTY QUILLORY_LIBRARY_GROUPS ${name})
  endif()
endfunction()

# quillory_links_static(target ...): a shipped artifact, which carries the
# project's code inside it: its project libraries become their static twins.
function(quillory_links_static)
  set_property(GLOBAL APPEND PROPERTY QUILLORY_STATIC_CONSUMERS ${ARGN})
endfunction()

# The link items with each project library replaced by its static twin.
function(quillory_static_items out)
  set(items)
  foreach(item ${ARGN})
    if(TARGET ${item})
      get_target_property(project_library ${item} QUILLORY_LIBRARY)
      if(project_library)
        set(item ${item}_static)
      endif()
    endif()
    list(APPEND items ${item})
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# Gives each static twin the links and usage requirements of its shared
# library (every link of it: an archive passes its private ones on too), and
# turns the links of the shipped artifacts to the twins. Run once, after every
# target is defined, so later target_link_libraries calls count as well.
function(quillory_static_twins)
  if(NOT QUILLORY_SHARED_LIBS)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY QUILLORY_LIBRARIES)
  foreach(library ${libraries})
    get_target_property(links ${library} LINK_LIBRARIES)
    if(links)
      quillory_static_items(links ${links})
      set_property(TARGET ${library}_static PROPERTY INTERFACE_LINK_LIBRARIES ${links})
    endif()
    foreach(property INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                     COMPILE_FEATURES LINK_OPTIONS LINK_DIRECTORIES)
      get_target_property(value ${library} INTERFACE_${property})
      if(value)
        set_property(TARGET ${library}_static PROPERTY INTERFACE_${property} ${value})
      endif()
    endforeach()
  endforeach()
  get_property(groups GLOBAL PROPERTY QUILLORY_LIBRARY_GROUPS)
  foreach(group ${groups})
    get_target_property(links ${group} INTERFACE_LINK_LIBRARIES)
    quillory_static_items(links ${links})
    set_property(TARGET ${group}_static PROPERTY INTERFACE_LINK_LIBRARIES ${links})
  endforeach()
  get_property(consumers GLOBAL PROPERTY QUILLORY_STATIC_CONSUMERS)
  foreach(consumer ${consumers})
    # Only its own link: whoever links the artifact keeps the shared forms.
    get_target_property(links ${consumer} LINK_LIBRARIES)
    if(links)
      quillory_static_items(links ${links})
      set_property(TARGET ${consumer} PROPERTY LINK_LIBRARIES ${links})
      quillory_check_static_closure(${consumer} ${links})
    endif()
  endforeach()
endfunction()

# Fails the configure step when a shipped artifact would load a library of the
# build tree: a link that is no project library (a plain archive, an interface
# library) passing a project library on in its shared form.
function(quillory_check_static_closure consumer)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(project_library ${item} QUILLORY_LIBRARY)
    if(project_library)
      message(FATAL_ERROR "${consumer} is shipped but reaches the shared project library ${item}: "
                          "link it through a project library or a quillory_library_group")
    endif()
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      continue()
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
endfunction()

# quillory_test(name SOURCES ... DEPS ... [SHARDS n] [COST c]): a GoogleTest program
# registered with ctest.
function(quillory_test name)
  if(NOT QUILLORY_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS;COST" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quillory_base ${ARG_DEPS} quillory_test_main ${QUILLORY_GTEST})
  # One ctest entry per program: a process per test case would pay GTK start-up each time.
  # Each on a display of its own: programs run side by side share no focus, pointer or selection.
  set(command ${CMAKE_SOURCE_DIR}/testing/own_display.sh $<TARGET_FILE:${name}>)
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    if(ARG_COST)
      set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
    return()
  endif()
  # A program whose cases take far longer than any other's runs as several entries, each
  # a share of its cases, so the suite does not wait on one process at its end.
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(entry ${name}_${number}of${ARG_SHARDS})
    add_test(NAME ${entry} COMMAND ${command})
    set_tests_properties(${entry} PROPERTIES TIMEOUT 300
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    if(ARG_COST)
      set_tests_properties(${entry} PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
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
  set_property(GLOBAL APPEND PROPERTY QUILLORY_BENCH_PROGRAMS ${name})
endfunction()

# quillory_check_headers(var NAME name FLAGS ... HEADERS ...): the checks that a
# refused use does not compile (ctest entries that run the compiler) parse the
# same headers in every entry; they load them precompiled once instead, built
# with the entries' own FLAGS. var gets the flags that load them.
function(quillory_check_headers var)
  cmake_parse_arguments(ARG "" "NAME" "FLAGS;HEADERS" ${ARGN})
  set(header ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.h)
  set(pch ${header}.pch)
  list(TRANSFORM ARG_HEADERS PREPEND "#include ")
  list(JOIN ARG_HEADERS "\n" text)
  file(CONFIGURE OUTPUT ${header} CONTENT "${text}\n" @ONLY)
  add_custom_command(OUTPUT ${pch}
    COMMAND ${CMAKE_CXX_COMPILER} ${ARG_FLAGS} -x c++-header ${header} -o ${pch} -MD -MF ${pch}.d
    DEPFILE ${pch}.d
    DEPENDS ${header}
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${ARG_NAME} ALL DEPENDS ${pch})
  set(${var} -include-pch ${pch} PARENT_SCOPE)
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
  quillory_links_static(${name})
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

# quillory_shared_pch(dir): every C++ target defined in dir and below it loads
# one of the precompiled headers built once for the whole tree (one per way
# of compiling: position-independent libraries, test programs, other
# programs; the engine's set and the product's apart), so no unit parses the
# standard library, GTK, gtkmm, libsoup and the product's common headers
# again. A per-library header would be built once per library: with unity
# batches most libraries are a single compile, so it would save nothing.
# Targets with their own compile options (fuzz instrumentation, hidden
# visibility) or C sources compile as before.
function(quillory_shared_pch dir)
  if(NOT QUILLORY_PCH)
    return()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    quillory_shared_pch(${subdir})
  endforeach()
  get_property(common_options DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(twin ${target} QUILLORY_STATIC_TWIN)
    if(target MATCHES "^quillory_pch_" OR twin)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
    get_target_property(sources ${target} SOURCES)
    if(NOT options STREQUAL common_options OR visibility OR NOT pic)
      continue()
    endif()
    set(has_c FALSE)
    foreach(source ${sources})
      if(source MATCHES "\\.c$")
        set(has_c TRUE)
      endif()
    endforeach()
    if(has_c)
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      get_target_property(libs ${target} LINK_LIBRARIES)
      if("quillory_test_main" IN_LIST libs)
        set(way test)
      else()
        set(way exe)
      endif()
    else()
      set(way pic)
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH target_dir ${CMAKE_SOURCE_DIR} ${target_dir})
    if(target_dir MATCHES "^(engine|plugins|runner)(/|$)")
      set(donor quillory_pch_${way})
    else()
      set(donor quillory_pch_product_${way})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    # The headers were compiled with thread support; a unit must match them.
    target_compile_options(${target} PRIVATE -pthread)
  endforeach()
endfunction()

# quillory_leave_out_demos(dir): without QUILLORY_BUILD_DEMOS, the demo hosts
# (programs named *_demo) defined in dir and below it are left out of the
# default target.
function(quillory_leave_out_demos dir)
  if(QUILLORY_BUILD_DEMOS)
    return()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    quillory_leave_out_demos(${subdir})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "_demo$")
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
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
