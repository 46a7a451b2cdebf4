# The advanced block of the recorded line-item details with 30 compliance
# records and 5 KB of prose in each text. Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets_line_item_details)
  quillory_bench(line_item_details_blocks_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_details_blocks_bench.cpp
    DEPS app_screens_assessments_widgets_line_item_details)
endif()
