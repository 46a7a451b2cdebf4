# The damage item details view's link handling and the object reference
# parser over arbitrary texts, with the item's document events.
quillory_fuzz_objects(damage_item_links_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/damage_item_details_view_data.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/markdown/markdown_object_reference.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/remote_ui_host_value.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/remote_ui_value.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(damage_item_links_fuzz
  SOURCES damage_item_links_fuzz.cpp $<TARGET_OBJECTS:damage_item_links_fuzz_sources>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
