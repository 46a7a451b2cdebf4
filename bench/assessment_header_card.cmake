# The assessment header re-laid out across the 768 px breakpoint, and 60
# assessment cards built and laid out in the grid layout. Run under xvfb-run -a.
if(TARGET app_screens_assessments_views)
  quillory_bench(assessment_header_card_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assessment_header_card_bench.cpp
    DEPS app_screens_assessments_views engine_state)
endif()
