# The product record, the price-list client's reply readers and the brand-logo
# list reader on arbitrary reply bodies. The records come from models.cmake.
quillory_fuzz_objects(pricing_fuzz_client
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/pricing/price_lists_api.cpp DEPS ${fuzz_model_deps})
quillory_fuzz(pricing_fuzz
  SOURCES pricing_fuzz.cpp $<TARGET_OBJECTS:pricing_fuzz_client> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
