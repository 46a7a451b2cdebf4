# The chat's message views: a 20 KB markdown answer into widgets, 200 mixed
# bubbles, and one streaming text re-rendered, each beside the raw library
# cost of the same text. Run under xvfb-run -a.
if(TARGET vondi_widgets_chat)
  quillory_bench(chat_widgets_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_widgets_bench.cpp
    DEPS vondi_widgets_chat engine_state cmark-gfm-extensions cmark-gfm)
endif()
