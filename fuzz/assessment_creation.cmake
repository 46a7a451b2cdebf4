# The creation context over arbitrary event, property and address JSON, with
# the address search reply reader, on the records' instrumented objects.
quillory_fuzz(assessment_creation_fuzz
  SOURCES assessment_creation_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/assessment_creation_context.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/assessment_creation_checks.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
