# The line-item evidence, citations and tags over a generated tree of 10,000
# items, and a row of twelve pills painted onto an image surface.
if(TARGET app_screens_assessments_widgets_line_items)
  quillory_bench(line_item_evidence_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_evidence_bench.cpp
    DEPS app_screens_assessments_widgets_line_items benchmark::benchmark_main)
endif()
