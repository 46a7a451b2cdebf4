# The measurements panel: one build's derived values, a scroll through all
# pages of 10,000 rows, and a staged link up to its painted frame. Run under xvfb-run -a.
if(TARGET app_screens_assessments_measurements_panel)
  quillory_bench(measurements_panel_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurements_panel_bench.cpp
    DEPS app_screens_assessments_measurements_panel engine_state)
endif()
