# The product clients' reply decoders on arbitrary bodies. The clients (and
# the records of the product package) are compiled for the target so they
# carry the instrumentation; the shared records come from models.cmake.
file(GLOB fuzz_rest_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/models/*.cpp
  ${CMAKE_SOURCE_DIR}/app/services/api/*.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/project_management/api/*.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/settings/api/*.cpp
  ${CMAKE_SOURCE_DIR}/app/services/report_renderer/*.cpp
  ${CMAKE_SOURCE_DIR}/app/services/inspection/*.cpp
  ${CMAKE_SOURCE_DIR}/app/services/inspection/cache/*.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/reports/*.cpp)
# The run dispatch draws request ids and writes delivery records.
set(fuzz_rest_deps ${fuzz_model_deps} vondi_models_chat vondi_services_chat)
quillory_fuzz_objects(rest_replies_fuzz_clients SOURCES ${fuzz_rest_sources} DEPS ${fuzz_rest_deps})
list(APPEND fuzz_rest_deps ${fuzz_client_deps})
quillory_fuzz(rest_replies_fuzz
  SOURCES rest_replies_fuzz.cpp $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_rest_deps})
