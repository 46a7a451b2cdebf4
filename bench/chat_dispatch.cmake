# The session controller's event intake: streamed "token" deltas folded by
# byte offset, and tool-part updates over a long timeline.
if(TARGET vondi_providers_chat)
  quillory_bench(chat_dispatch_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_dispatch_bench.cpp
    DEPS vondi_providers_chat)
endif()
