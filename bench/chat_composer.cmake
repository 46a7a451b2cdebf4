# The chat composer's slash suggestions and completion bookkeeping per
# keystroke, a keystroke with the suggestion list open to its frame, and the
# ghost completion moved and shown in a five-line composer (against the fake
# agent service on loopback). Run under xvfb-run -a.
if(TARGET vondi_widgets_chat AND TARGET quillory_fake_agent)
  quillory_bench(chat_composer_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_composer_bench.cpp
    DEPS vondi_widgets_chat quillory_fake_agent quillory_testing engine_state)
endif()
