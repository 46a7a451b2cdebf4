# The job-system import records: pages, quotes, estimates, start replies,
# conflict bodies and runs from arbitrary bytes, and filters and selections
# built from arbitrary texts.
file(GLOB fuzz_integration_import_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/vondi_common/models/integrations/*.cpp)
quillory_fuzz(integration_imports_fuzz
  SOURCES integration_imports_fuzz.cpp ${fuzz_integration_import_sources} $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
