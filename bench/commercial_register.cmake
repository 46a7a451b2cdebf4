# The commercial register of a 5,000-document tender: a keystroke's filtering,
# a keystroke to its frame and the data to the first frame. Run under xvfb-run -a.
if(TARGET app_screens_assessments_commercial)
  quillory_bench(commercial_register_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/commercial_register_bench.cpp
    DEPS app_screens_assessments_commercial engine_state)
endif()
