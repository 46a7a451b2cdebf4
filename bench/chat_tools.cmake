# The chat's tool timeline: the preview and flags of a 5 MB JSON output beside
# one parse of the same text, and 500 finished tool entries built as widgets.
# Run under xvfb-run -a.
if(TARGET vondi_widgets_chat)
  quillory_bench(chat_tools_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_tools_bench.cpp
    DEPS vondi_widgets_chat engine_state)
endif()
