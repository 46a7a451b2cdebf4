# The chat panel's transcript: the keyed timeline of a 2,000-message session
# assembled, and the keyed transcript list reconciled when nothing changed and
# when one message arrives. Run under xvfb-run -a.
if(TARGET vondi_widgets_chat)
  quillory_bench(chat_transcript_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_transcript_bench.cpp
    DEPS vondi_widgets_chat engine_state)
endif()
