# One measurement row with five drift lines and its links section built and
# laid out, against plain labels of the same texts. Run under xvfb-run -a.
if(TARGET app_screens_assessments_measurement_panel_views)
  quillory_bench(measurement_row_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurement_row_bench.cpp
    DEPS app_screens_assessments_measurement_panel_views engine_state)
endif()
