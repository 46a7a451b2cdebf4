# The damage screen's main content with 2,000 listed items in table mode: a
# line-item counter bump rebuilding it. Run under xvfb-run -a.
if(TARGET app_screens_assessments_details_tab AND TARGET quillory_testing)
  quillory_bench(assessment_details_tab_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assessment_details_tab_bench.cpp
    DEPS app_screens_assessments_details_tab quillory_testing)
endif()
