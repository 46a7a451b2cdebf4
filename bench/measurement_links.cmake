# One line item compared against 10,000 measurements (goal: under 1 ms).
if(TARGET app_screens_assessments_measurement_links)
  quillory_bench(measurement_links_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurement_links_bench.cpp
    DEPS app_screens_assessments_measurement_links)
endif()
