# The outline rail rebuilt after a refresh of a 500-group outline. Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets_line_items)
  quillory_bench(line_item_outline_rail_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_outline_rail_bench.cpp
    DEPS app_screens_assessments_widgets_line_items)
endif()
