# The line-item grid's paste reader and its remembered-width reader on arbitrary text.
quillory_fuzz_objects(line_item_grid_fuzz_texts
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/line_items/line_item_grid_texts.cpp
  DEPS engine_ui_data_grid vondi_utils)
quillory_fuzz(line_item_grid_paste_fuzz
  SOURCES line_item_grid_paste_fuzz.cpp $<TARGET_OBJECTS:line_item_grid_fuzz_texts>
  DEPS engine_ui_data_grid vondi_utils)
quillory_fuzz(line_item_grid_widths_fuzz
  SOURCES line_item_grid_widths_fuzz.cpp $<TARGET_OBJECTS:line_item_grid_fuzz_texts>
  DEPS engine_ui_data_grid vondi_utils)
