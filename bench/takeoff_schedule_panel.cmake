# A schedule of 5,000 marks in 40 layers: its reply decoded against the bare
# JSON parse of the same bytes (goal: within 2x), and the marks of one line
# item widened to their pieces (goal: under 1 ms).
if(TARGET app_models)
  quillory_bench(takeoff_schedule_panel_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_schedule_panel_bench.cpp
    DEPS app_models vondi_utils)
endif()
# The panel's first frame and a layer's fold over the same schedule, under xvfb-run -a.
if(TARGET app_screens_assessments_takeoff_schedule AND TARGET quillory_testing)
  quillory_bench(takeoff_schedule_panel_frames_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_schedule_panel_frames_bench.cpp
    DEPS app_screens_assessments_takeoff_schedule quillory_testing quillory_demo_session)
endif()
