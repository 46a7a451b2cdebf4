# The run error message on long error texts.
quillory_bench(run_error_message_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_error_message_bench.cpp
  DEPS app_screens_assessments)
