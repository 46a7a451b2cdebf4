# The memory views over 2,000 memories and a review queue of 1,000 items: the
# queue read beside parsing its body, the search beside raw substring matching,
# the grid's first frame and scroll frames, and the review section opened.
# Run under xvfb-run -a.
if(TARGET vondi_memory_widgets AND TARGET quillory_testing)
  quillory_bench(memory_views_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_views_bench.cpp
    DEPS vondi_memory_widgets vondi_memory_layout vondi_theme quillory_testing)
  if(TARGET memory_views_bench)
    target_compile_definitions(memory_views_bench PRIVATE MEMORY_VIEWS_BENCH_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
