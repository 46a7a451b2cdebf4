# The measurement update batch: pending quantity updates of 2,000 line items
# against 10,000 measurements (goal: within 1.2x of the comparisons they make
# run alone) and the agent's text of 500 quantity updates (goal: under 1 ms).
# The holder's source is compiled in, so the bench links the link rules only.
if(TARGET app_screens_assessments_measurement_links)
  quillory_bench(measurement_update_batch_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurement_update_batch_bench.cpp
            ${CMAKE_SOURCE_DIR}/app/services/providers/measurement_update_batch_provider.cpp
    DEPS app_screens_assessments_measurement_links app_models engine_state)
endif()
