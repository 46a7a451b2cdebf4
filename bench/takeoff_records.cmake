# The take-off schedule of a drawing file: 10,000 marks with rings, components
# and derived quantities, from body text and from the parsed value.
if(TARGET app_models)
  quillory_bench(takeoff_schedule_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_schedule_bench.cpp
    DEPS app_models)
endif()
