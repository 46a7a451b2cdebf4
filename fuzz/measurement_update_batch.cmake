# The measurement update batch: staging, withdrawing, skipping and discarding
# with small ids (no two staged changes share a key), the pending quantity
# updates against a plain scan, and the agent's text over arbitrary labels,
# units and doubles. The holder and the link rules are compiled for the
# target, so the fuzzer sees their coverage; the records come with
# app_services_api's models.
quillory_fuzz(measurement_update_batch_fuzz
  SOURCES measurement_update_batch_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/services/providers/measurement_update_batch_provider.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/measurement_line_item_links.cpp
  DEPS app_services_api vondi_models vondi_utils engine_state)
