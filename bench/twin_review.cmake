# The element card rebuilt over an estimate of 10,000 line items and one
# keystroke in its link editor (goals: under 16 ms each), and the review
# list's first frame with 500 items (goal: under 100 ms). Run under xvfb-run -a.
if(TARGET app_screens_assessments_twin_review AND TARGET quillory_testing)
  quillory_bench(twin_review_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/twin_review_bench.cpp
    DEPS app_screens_assessments_twin_review quillory_testing)
endif()
