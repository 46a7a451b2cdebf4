# The line-item tree's paste planning on arbitrary sibling lists, anchors and
# pasted cells, and its row status and ruler tooltip on arbitrary items.
quillory_fuzz_objects(line_item_tree_rows_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/hierarchical_line_items_list_table.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/hierarchical_line_items_list_rows.cpp
  DEPS engine_ui_data_grid ${fuzz_model_deps})
quillory_fuzz(line_item_tree_rows_fuzz
  SOURCES line_item_tree_rows_fuzz.cpp $<TARGET_OBJECTS:line_item_tree_rows_fuzz_sources>
          $<TARGET_OBJECTS:line_item_tree_moves_fuzz_sources> $<TARGET_OBJECTS:line_item_views_fuzz_sources>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS engine_ui_data_grid ${fuzz_model_deps})
