# The element card's and the review panel's texts on pool replies, review
# replies and model selections decoded from arbitrary bytes; the product's
# records come from takeoff_records.cmake, the shared ones from models.cmake.
set(twin_review_fuzz_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments)
quillory_fuzz(twin_review_fuzz
  SOURCES twin_review_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/widgets/twin_viewer/twin_element_selection.cpp
          ${twin_review_fuzz_dir}/tender/widgets/twin_line_item_link_rules.cpp
          ${twin_review_fuzz_dir}/tender/widgets/twin_element_popover_texts.cpp
          ${twin_review_fuzz_dir}/tender/widgets/review_items_texts.cpp
          ${twin_review_fuzz_dir}/tender/widgets/measurement_line_item_links.cpp
          ${twin_review_fuzz_dir}/widgets/line_items/qs_format.cpp
          $<TARGET_OBJECTS:takeoff_records_fuzz_models> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} app_services_api)
