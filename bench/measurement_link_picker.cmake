# The measurement picker over 10,000 measurements in 200 files: opening it
# (first paint) and one search keystroke (re-grouping and the list again).
# Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets)
  quillory_bench(measurement_link_picker_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurement_link_picker_bench.cpp
    DEPS app_screens_assessments_widgets)
endif()
