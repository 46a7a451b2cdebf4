# The take-off detail panel's quantity ladder: built, and rebuilt on a step
# selection. Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets_takeoff_detail)
  quillory_bench(takeoff_detail_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_detail_bench.cpp
    DEPS app_screens_assessments_widgets_takeoff_detail engine_state)
endif()
