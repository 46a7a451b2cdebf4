# Arbitrary JSON as a picked address and as a property list through the
# details panel's year parse, address pick and dropdown options.
quillory_fuzz(assessment_details_fuzz
  SOURCES assessment_details_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/assessment_details_rules.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/assessment_form.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
