# The tender page's header over a poll tick that brings the same record again:
# no header bar built, under 16 ms to the frame. Run under xvfb-run -a.
if(TARGET app_screens_assessments_tender_page AND TARGET quillory_testing)
  quillory_bench(tender_header_poll_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tender_header_poll_bench.cpp
    DEPS app_screens_assessments_tender_page quillory_testing)
endif()
