# Review steps and the review outline over a 10,000-item tree with groups four
# levels deep (both run on every rebuild of the list), and the batch that
# approves a group of 2,000 items.
if(TARGET app_screens_assessments_widgets_review_mode)
  quillory_bench(review_mode_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/review_mode_bench.cpp
    DEPS app_screens_assessments_widgets_review_mode benchmark::benchmark_main)
endif()
