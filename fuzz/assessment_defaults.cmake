# Arbitrary JSON as the company, the user and the country's defaults through
# the assessment dialog's merge, on the records' instrumented objects.
quillory_fuzz(assessment_defaults_fuzz
  SOURCES assessment_defaults_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/assessment_defaults_rules.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
