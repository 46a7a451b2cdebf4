# The durable catch-up: 10,000 changes in 50 pages from the fake agent service on loopback.
if(TARGET vondi_providers_chat AND TARGET quillory_fake_agent)
  quillory_bench(chat_sync_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_sync_bench.cpp
    DEPS vondi_providers_chat quillory_fake_agent quillory_testing)
endif()
