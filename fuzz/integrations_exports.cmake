# Export results for every integration id, queued-run replies, conflict bodies
# and export links from arbitrary bytes.
file(GLOB fuzz_integrations_exports_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/vondi_common/models/integrations/*.cpp)
quillory_fuzz(integrations_exports_fuzz
  SOURCES integrations_exports_fuzz.cpp ${fuzz_integrations_exports_sources} $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
