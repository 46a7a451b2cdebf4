# The product clients' reply decoders on arbitrary bodies. The clients (and
# the records of the product package) are compiled for the target so they
# carry the instrumentation; the shared records come from models.cmake.
file(GLOB fuzz_rest_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/models/*.cpp
  ${CMAKE_SOURCE_DIR}/app/services/api/*.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/project_management/api/*.cpp)
add_library(rest_replies_fuzz_clients OBJECT ${fuzz_rest_sources})
set_target_properties(rest_replies_fuzz_clients PROPERTIES UNITY_BUILD OFF)
target_include_directories(rest_replies_fuzz_clients PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(rest_replies_fuzz_clients PRIVATE ${fuzz_model_deps})
target_compile_options(rest_replies_fuzz_clients PRIVATE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
# As in models.cmake: coroutine sources go without the undefined-behaviour checks.
foreach(source ${fuzz_rest_sources})
  file(STRINGS ${source} coroutine_lines REGEX "co_await|co_return")
  if(coroutine_lines)
    set_source_files_properties(${source} TARGET_DIRECTORY rest_replies_fuzz_clients
      PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
  endif()
endforeach()
quillory_fuzz(rest_replies_fuzz
  SOURCES rest_replies_fuzz.cpp $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
