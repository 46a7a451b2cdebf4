# The take-off schedule of a drawing file: 10,000 marks with rings, components
# and derived quantities, from body text and from the parsed value.
if(TARGET app_models)
  quillory_bench(takeoff_schedule_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_schedule_bench.cpp
    DEPS app_models)
endif()
# The drawing tools' candidates: decoding 10,000 walls, picking and snapping
# among them, and finding the space at a point among 5,000.
if(TARGET app_models)
  quillory_bench(drawing_candidates_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing_candidates_bench.cpp
    DEPS app_models)
endif()
