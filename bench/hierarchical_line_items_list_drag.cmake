# The line-item tree's drags on a generated 10,000-item tree: the candidate
# parents of a large selection, and a drag motion over a row to the frame
# showing its insertion line. Run under xvfb-run -a.
if(TARGET app_screens_assessments_line_items_panel AND TARGET quillory_testing)
  quillory_bench(hierarchical_line_items_list_drag_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hierarchical_line_items_list_drag_bench.cpp
    DEPS app_screens_assessments_line_items_panel quillory_testing)
endif()
