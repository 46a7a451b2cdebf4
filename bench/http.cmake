# The HTTP client wrapper against bare libsoup on loopback (needs the test support's FakeBackend).
if(TARGET vondi_api AND TARGET quillory_testing)
  quillory_bench(http_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_bench.cpp
    DEPS vondi_api quillory_testing PkgConfig::SOUP)
endif()
