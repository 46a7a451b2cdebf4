# The line-item tree controls' rules and the Line Items tab's search on trees
# built from arbitrary bytes, with arbitrary names, tag texts and query bytes:
# the tags present and their counts, the search filter, the expand levels and
# their one-level and all actions, and the "Options" menu rows.
quillory_fuzz_objects(line_item_tree_controls_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls_rules.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/line_items_search.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(line_item_tree_controls_fuzz
  SOURCES line_item_tree_controls_fuzz.cpp $<TARGET_OBJECTS:line_item_tree_controls_fuzz_sources>
          $<TARGET_OBJECTS:line_item_tree_state_fuzz_sources> $<TARGET_OBJECTS:line_item_views_fuzz_sources>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
