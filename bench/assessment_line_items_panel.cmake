# The assessment line-items panel at 10,000 items: an edit reflected in the
# totals, and the list's first paint in both modes. Run under xvfb-run -a.
if(TARGET app_screens_assessments_line_items_panel AND TARGET quillory_testing)
  quillory_bench(assessment_line_items_panel_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assessment_line_items_panel_bench.cpp
    DEPS app_screens_assessments_line_items_panel quillory_testing)
endif()
