# Arbitrary bytes as the dashboard's two figure replies, on into the four
# cards' texts, and arbitrary 64-bit numbers through the list pages and the
# page bar. The readers and rules are compiled into the target.
quillory_fuzz(dashboard_figures_fuzz
  SOURCES dashboard_figures_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/services/providers/dashboard_figures.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/dashboard/widgets/components/stats_figures.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/entity_list/entity_list_rules.cpp
  DEPS vondi_models ${fuzz_model_deps})
