# 10,000 agent events of a run through the session controller, with the guided
# pane watching its four-field run activity and without it, in one run (goal:
# the pane adds at most 10 %). Run under xvfb-run -a.
if(TARGET app_screens_assessments_guided_pane)
  quillory_bench(guided_pane_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/guided_pane_bench.cpp
    DEPS app_screens_assessments_guided_pane vondi_providers_chat engine_state)
endif()
