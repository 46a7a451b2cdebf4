# Decoding a list reply of 2,000 memories with links beside parsing its text.
quillory_bench(memories_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memories_bench.cpp
  DEPS vondi_memory)
