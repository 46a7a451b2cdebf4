# Arbitrary JSON as a photo's damage items and line items through the code
# findings' grouping and sort, and arbitrary numbers through the authenticity
# verdict and the percent texts, on the records' instrumented objects.
quillory_fuzz(photo_dialogs_fuzz
  SOURCES photo_dialogs_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/photo_dialog_rules.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
