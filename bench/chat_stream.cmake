# The agent event stream's line handling and event decoding, without a network.
quillory_bench(chat_stream_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat_stream_bench.cpp
  DEPS vondi_services_chat)
