# The supplier picker's rules over arbitrary contact pages and queries: the
# filter, the order and the row texts, compiled for the target with the
# contact records.
quillory_fuzz(supplier_picker_fuzz
  SOURCES supplier_picker_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/supplier_picker_rules.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
