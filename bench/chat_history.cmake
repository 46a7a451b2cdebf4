# The chat history panel opened over a long history and jumping pages, each
# beside the raw library cost of its texts, and a trigger's state changing in
# the trigger manager's list of 50. Run under xvfb-run -a.
if(TARGET vondi_widgets_chat AND TARGET quillory_fake_agent)
  quillory_bench(chat_history_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_history_bench.cpp
    DEPS vondi_widgets_chat quillory_fake_agent quillory_testing engine_state cmark-gfm-extensions cmark-gfm)
endif()
