# The 3D model pane: a pick to the frame with its card and highlight over an
# estimate of 10,000 line items and a resize frame with card and side window
# (goals: under 16 ms each), and a reshape planned and saved on a result of
# 500 marks (goal: under 50 ms). Run under xvfb-run -a.
if(TARGET app_screens_assessments_twin_model AND TARGET quillory_testing)
  quillory_bench(twin_model_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/twin_model_bench.cpp
    DEPS app_screens_assessments_twin_model quillory_testing)
endif()
