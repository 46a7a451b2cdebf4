# The line-item tree on a generated 10,000-item tree: its derivations, a
# group toggled to the frame drawn, and card-list scroll frames. Run under xvfb-run -a.
if(TARGET app_screens_assessments_line_items_panel AND TARGET quillory_testing)
  quillory_bench(hierarchical_line_items_list_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hierarchical_line_items_list_bench.cpp
    DEPS app_screens_assessments_line_items_panel quillory_testing)
endif()
