quillory_bench(future_bench SOURCES future_bench.cpp DEPS engine_async)
if(QUILLORY_BENCH)
  # Compiled, never run: its compile time is the cost of a typical screen.
  add_library(screen_compile_probe OBJECT screen_compile_probe.cpp)
  target_link_libraries(screen_compile_probe PRIVATE engine_ui)
endif()
