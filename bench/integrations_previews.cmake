# Decoding Prime's lookups and new-job options replies beside parsing their
# text, and resolving a new job's six defaults.
quillory_bench(integrations_previews_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/integrations_previews_bench.cpp
  DEPS vondi_models_integrations)
