# The pure line-item view functions at 10,000 items: order and outline with
# warnings, a text filter, lookup, tree levels and quantity texts.
if(TARGET app_screens_assessments)
  quillory_bench(line_item_views_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_views_bench.cpp
    DEPS app_screens_assessments benchmark::benchmark_main)
endif()
