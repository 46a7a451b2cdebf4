# The memory tab over an assessment's 2,000 memories: opening it until its
# first frame, and a save's refresh (list reads per save). Run under xvfb-run -a.
if(TARGET app_screens_memory AND TARGET quillory_testing)
  quillory_bench(memory_tab_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_tab_bench.cpp
    DEPS app_screens_memory quillory_testing)
endif()
