# The tender page over a loopback tender of 2,000 line items in 100 groups, a
# 40-page drawing and a summary: a poll tick with the heavy inputs unchanged,
# the first working frame and a tab or work-tab switch. Run under xvfb-run -a.
if(TARGET app_screens_assessments_tender_page AND TARGET quillory_testing)
  quillory_bench(tender_assessment_screen_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tender_assessment_screen_bench.cpp
    DEPS app_screens_assessments_tender_page quillory_testing)
endif()
