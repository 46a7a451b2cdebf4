# The line-item grid at 10,000 rows: frames, a scripted scroll, the first
# frame, row synchronisation and hit-testing. Run under xvfb-run -a.
if(TARGET line_item_grid_table_sample)
  quillory_bench(line_item_grid_table_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_grid_table_bench.cpp
    DEPS line_item_grid_table_sample)
endif()
