# Typing into the agent chat panel's composer over a 2,000-message transcript.
# Run under xvfb-run -a.
if(TARGET vondi_widgets_chat)
  quillory_bench(chat_composer_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_composer_bench.cpp
    DEPS vondi_widgets_chat engine_state)
endif()
