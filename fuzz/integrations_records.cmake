# The integrations client's records: arbitrary replies through the settings
# dispatch, the accessors, the registry and the Dizaredezed readers.
quillory_fuzz_objects(integrations_records_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/services/integrations_service.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/integration_registry.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/integrations_call.cpp
  DEPS ${fuzz_model_deps} vondi_models engine_async)
file(GLOB fuzz_integration_record_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/vondi_common/models/integrations/*.cpp)
quillory_fuzz(integrations_records_fuzz
  SOURCES integrations_records_fuzz.cpp ${fuzz_integration_record_sources}
          $<TARGET_OBJECTS:integrations_records_fuzz_sources>
  DEPS ${fuzz_model_deps} vondi_models engine_async)
