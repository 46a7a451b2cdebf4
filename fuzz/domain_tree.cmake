# The line-item tree's reply, merge maps and edit maps on arbitrary bytes.
# Fragments load in name order, before models.cmake: the libraries under the
# shared record objects are named here again.
set(domain_tree_fuzz_deps vondi_utils vondi_config vondi_logging vondi_api vondi_error vondi_providers vondi_storage
    engine_state)
quillory_fuzz_objects(domain_tree_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/services/providers/line_item_tree.cpp
          ${CMAKE_SOURCE_DIR}/app/models/quantity_source.cpp
  DEPS ${domain_tree_fuzz_deps})
quillory_fuzz(domain_tree_fuzz
  SOURCES domain_tree_fuzz.cpp $<TARGET_OBJECTS:domain_tree_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${domain_tree_fuzz_deps})
