# The memory views' display-free work: a review queue of 1,000 items decoded
# beside parsing its body, and the grid's search filter over 2,000 memories
# beside raw substring matching over the same names and contents.
if(TARGET vondi_memory_layout)
  quillory_bench(memory_views_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_views_bench.cpp
    DEPS vondi_memory_layout)
endif()
