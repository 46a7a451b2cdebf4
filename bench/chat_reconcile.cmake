# Merging a durable bootstrap's 200 server messages into a long shown chat.
if(TARGET vondi_providers_chat)
  quillory_bench(chat_reconcile_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_reconcile_bench.cpp
    DEPS vondi_providers_chat)
endif()
