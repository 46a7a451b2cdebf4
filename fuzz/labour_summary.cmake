# Labour summaries decoded from arbitrary JSON through the labour tab's roll-up,
# headline figures, share entries, listed trades and texts.
set(labour_summary_fuzz_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments)
quillory_fuzz_objects(labour_summary_fuzz_sources
  SOURCES ${labour_summary_fuzz_dir}/tender/widgets/labour_summary_text.cpp
          ${labour_summary_fuzz_dir}/tender/widgets/pane_kit_format.cpp
          ${labour_summary_fuzz_dir}/widgets/line_items/qs_format.cpp
  DEPS vondi_utils)
quillory_fuzz(labour_summary_fuzz
  SOURCES labour_summary_fuzz.cpp $<TARGET_OBJECTS:labour_summary_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
