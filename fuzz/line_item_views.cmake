# The line-item views' pure functions on arbitrary input: quantity texts,
# every number format on any 64-bit pattern, and trees read from any JSON
# through order, outline, warnings, lookup, filtering and levels.
set(line_item_views_fuzz_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/line_items)
quillory_fuzz_objects(line_item_views_fuzz_sources
  SOURCES ${line_item_views_fuzz_dir}/qs_format.cpp ${line_item_views_fuzz_dir}/line_item_quantity_input.cpp
          ${line_item_views_fuzz_dir}/line_item_outline.cpp ${line_item_views_fuzz_dir}/line_item_filter.cpp
          ${line_item_views_fuzz_dir}/line_items_components.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(line_item_views_fuzz
  SOURCES line_item_views_fuzz.cpp $<TARGET_OBJECTS:line_item_views_fuzz_sources>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
