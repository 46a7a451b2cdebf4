# The project link's 409 bodies, the working calendar and the import-run
# replies, on the records' instrumented objects (their fragment comes later in
# the list; the generator expressions resolve at the end).
file(GLOB fuzz_integration_model_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vondi_common/models/integrations/*.cpp)
set(fuzz_domain_link_deps vondi_utils vondi_config vondi_logging vondi_api vondi_error vondi_providers
    vondi_storage engine_state)
quillory_fuzz_objects(domain_link_fuzz_decoders
  SOURCES ${CMAKE_SOURCE_DIR}/app/services/providers/project_link_provider.cpp
          ${CMAKE_SOURCE_DIR}/app/services/providers/working_calendar_provider.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/project_management/models/public_holiday.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/integrations_service.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/integrations_call.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/integration_registry.cpp
  DEPS ${fuzz_domain_link_deps})
quillory_fuzz(domain_link_fuzz
  SOURCES domain_link_fuzz.cpp ${fuzz_integration_model_sources} $<TARGET_OBJECTS:domain_link_fuzz_decoders>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_domain_link_deps})
