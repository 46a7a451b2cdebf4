# The photo viewer's damage boxes: a box dragged across an 8000 x 6000 photo,
# frame by frame, and 200 boxes (one held) painted beside raw cairo and Pango.
# Run under xvfb-run -a.
if(TARGET app_screens_assessments_details_tab)
  quillory_bench(damage_boxes_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/damage_boxes_bench.cpp
    DEPS app_screens_assessments_details_tab)
endif()
