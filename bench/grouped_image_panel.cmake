# The grouped photo panel with 500 photos in 30 locations: first paint and
# scrolling. Run under xvfb-run -a.
if(TARGET app_screens_assessments_image_panel AND TARGET quillory_testing)
  quillory_bench(grouped_image_panel_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/grouped_image_panel_bench.cpp
    DEPS app_screens_assessments_image_panel quillory_testing)
endif()
