# Address search replies, each address read and picked in the new-property
# sheet, then the property it would create.
quillory_fuzz(inspection_start_fuzz
  SOURCES inspection_start_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/inspections/start/start_rules.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/assessment_details_rules.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/assessment_form.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
