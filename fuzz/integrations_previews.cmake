# The export panels' records: previews, lookups, pages and refusals from
# arbitrary bytes, and request bodies and new jobs built from arbitrary texts.
file(GLOB fuzz_integrations_previews_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/vondi_common/models/integrations/*.cpp)
quillory_fuzz(integrations_previews_fuzz
  SOURCES integrations_previews_fuzz.cpp ${fuzz_integrations_previews_sources} $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
