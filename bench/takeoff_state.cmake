# The take-off view states: focus toggles on a drawing with 5,000 hidden and
# shown marks, and the calibration stage recomputed from settled inputs.
if(TARGET app_services_providers)
  quillory_bench(takeoff_state_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_state_bench.cpp
    DEPS app_services_providers)
endif()
