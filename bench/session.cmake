# The sign-in session: a cached access token.
if(TARGET quillory_session_testing)
  quillory_bench(session_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_bench.cpp
    DEPS vondi_session quillory_testing quillory_session_testing)
endif()
