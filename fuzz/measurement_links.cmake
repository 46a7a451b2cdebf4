# Unit tokens, normalisation and dimensions over arbitrary bytes; figures,
# agreement and measured totals over arbitrary doubles and result lists.
quillory_fuzz(measurement_links_fuzz
  SOURCES measurement_links_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/measurement_line_item_links.cpp
  DEPS app_services_api vondi_models vondi_utils)
