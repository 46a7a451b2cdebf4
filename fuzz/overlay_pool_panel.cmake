# The overlay pool panel's texts on arbitrary changes and edits; the shared
# record objects come from models.cmake.
quillory_fuzz_objects(overlay_pool_panel_fuzz_texts
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/overlay_pool_texts.cpp
          ${CMAKE_SOURCE_DIR}/app/models/pooled_overlay_change.cpp
          ${CMAKE_SOURCE_DIR}/app/models/record_read.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(overlay_pool_panel_fuzz
  SOURCES overlay_pool_panel_fuzz.cpp $<TARGET_OBJECTS:overlay_pool_panel_fuzz_texts>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
