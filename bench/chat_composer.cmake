# The chat composer's slash suggestions and completion bookkeeping per
# keystroke, and a keystroke with the suggestion list open to its frame.
# Run under xvfb-run -a.
if(TARGET vondi_widgets_chat)
  quillory_bench(chat_composer_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_composer_bench.cpp
    DEPS vondi_widgets_chat engine_state)
endif()
