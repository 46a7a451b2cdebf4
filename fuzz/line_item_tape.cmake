# The tape reader of line items and the one-pass tree reply against the value
# readers on arbitrary bytes. Uses the tree's objects (domain_tree.cmake) and
# the shared record objects (models.cmake).
quillory_fuzz(line_item_tape_fuzz
  SOURCES line_item_tape_fuzz.cpp $<TARGET_OBJECTS:domain_tree_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${domain_tree_fuzz_deps})
