# The overlay pool panel's first frame with 500 staged changes on an estimate
# of 10,000 line items (goal: under 100 ms). Run under xvfb-run -a.
if(TARGET app_screens_assessments_overlay_pool_widgets AND TARGET quillory_testing)
  quillory_bench(overlay_pool_panel_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_pool_panel_bench.cpp
    DEPS app_screens_assessments_overlay_pool_widgets quillory_testing)
endif()
