# Arbitrary bytes as an edited assessment through the dialog's edit values and
# save body, and as metadata text through rows and back.
quillory_fuzz(assessment_form_fuzz
  SOURCES assessment_form_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/assessment_form.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
