# The state container: family reads.
quillory_bench(state_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_bench.cpp
  DEPS engine_state)
