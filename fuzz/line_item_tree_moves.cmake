# The line-item tree's move rules: sibling key lists with missing keys and
# 64-bit extremes through the key planning, and arbitrary trees and id sets
# through the selection roots, the blocked targets, the candidate parents and
# the drop plans.
quillory_fuzz_objects(line_item_tree_moves_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves_rules.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(line_item_tree_moves_fuzz
  SOURCES line_item_tree_moves_fuzz.cpp $<TARGET_OBJECTS:line_item_tree_moves_fuzz_sources>
          $<TARGET_OBJECTS:line_item_views_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
