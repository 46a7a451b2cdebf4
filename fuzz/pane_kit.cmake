# The pane kit's figures on any 64-bit pattern and any currency symbol.
set(pane_kit_fuzz_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments)
quillory_fuzz_objects(pane_kit_fuzz_sources
  SOURCES ${pane_kit_fuzz_dir}/tender/widgets/pane_kit_format.cpp ${pane_kit_fuzz_dir}/widgets/line_items/qs_format.cpp
  DEPS vondi_utils)
quillory_fuzz(pane_kit_fuzz
  SOURCES pane_kit_fuzz.cpp $<TARGET_OBJECTS:pane_kit_fuzz_sources>
  DEPS vondi_utils)
