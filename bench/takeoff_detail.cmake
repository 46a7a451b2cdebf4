# The take-off detail panel of a long item built and laid out, and exact mode
# switched on it. Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets_takeoff_detail)
  quillory_bench(takeoff_detail_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_detail_bench.cpp
    DEPS app_screens_assessments_widgets_takeoff_detail)
endif()
