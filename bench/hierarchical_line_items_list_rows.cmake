# The line-item tree's rows, paste planning and outline tracking: building one
# card row, a spy pass over 1,000 outline nodes, the frame of an outline jump
# on a 10,000-item tree, and planning a paste of 500 rows into 2,000 siblings.
# Run under xvfb-run -a.
if(TARGET app_screens_assessments_line_items_panel AND TARGET quillory_testing)
  quillory_bench(hierarchical_line_items_list_rows_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hierarchical_line_items_list_rows_bench.cpp
    DEPS app_screens_assessments_line_items_panel quillory_testing)
endif()
