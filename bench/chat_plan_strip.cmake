# The chat panel's plan strip over many tasks and the pending question's card
# with a long diff, each to its painted frame. Run under xvfb-run -a.
if(TARGET vondi_widgets_chat)
  quillory_bench(chat_plan_strip_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_plan_strip_bench.cpp
    DEPS vondi_widgets_chat engine_state)
endif()
