# The line-item tree's state rules on trees built from arbitrary bytes: the
# visible-row walk, the three filters, the selection states and the opening of
# ancestors, under arbitrary expansion and selection sets.
set(line_item_tree_state_fuzz_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets)
quillory_fuzz_objects(line_item_tree_state_fuzz_sources
  SOURCES ${line_item_tree_state_fuzz_dir}/hierarchical_line_items_list_state.cpp
          ${line_item_tree_state_fuzz_dir}/hierarchical_line_items_list_visible_rows.cpp
          ${line_item_tree_state_fuzz_dir}/hierarchical_line_items_list_selection.cpp
          ${line_item_tree_state_fuzz_dir}/hierarchical_line_items_list_expansion.cpp
          ${line_item_tree_state_fuzz_dir}/hierarchical_line_items_list_layout.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/line_items/line_item_tags.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/line_items/line_item_text_patterns.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(line_item_tree_state_fuzz
  SOURCES line_item_tree_state_fuzz.cpp $<TARGET_OBJECTS:line_item_tree_state_fuzz_sources>
          $<TARGET_OBJECTS:line_item_views_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
