# Component facts and entry texts through the component card's Save, and
# schedule marks through the schedule panel's figures and texts; the edit
# request's body comes from the clients' library as it is.
quillory_fuzz(takeoff_schedule_fuzz
  SOURCES takeoff_schedule_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/component_properties_edit.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/takeoff_schedule_figures.cpp
          $<TARGET_OBJECTS:takeoff_records_fuzz_models> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} app_services_api)
