# The labour tab's view: 2,000 rows in 200 trades to the first frame, and a
# trade of 500 tasks opened and listed whole. Run under xvfb-run -a.
if(TARGET app_screens_assessments_labour_summary_tab AND TARGET quillory_testing)
  quillory_bench(labour_summary_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/labour_summary_bench.cpp
    DEPS app_screens_assessments_labour_summary_tab quillory_testing)
endif()
