# The dashboard's list: integrations and instances replies through their
# readers into the state's lists, and assessment lists through the filter,
# the search and the paging with arbitrary queries.
quillory_fuzz_objects(dashboard_list_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/dashboard/dashboard_assessment_filter.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/assessment_display.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/integrations_service.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/integration_registry.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/integrations_call.cpp
  DEPS ${fuzz_model_deps} vondi_models engine_async)
quillory_fuzz(dashboard_list_fuzz
  SOURCES dashboard_list_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/widgets/entity_list/entity_list_rules.cpp
          $<TARGET_OBJECTS:dashboard_list_fuzz_sources>
  DEPS ${fuzz_model_deps} vondi_models vondi_models_integrations engine_async)
