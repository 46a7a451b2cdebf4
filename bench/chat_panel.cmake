# The floating agent chat panel dragged, resized, docked and undocked over a
# 2,000-message transcript. Run under xvfb-run -a.
if(TARGET vondi_widgets_chat)
  quillory_bench(chat_panel_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_panel_bench.cpp
    DEPS vondi_widgets_chat engine_state)
endif()
