# The theme: one build plus its stylesheet text, and loading that text into a CSS provider.
quillory_bench(theme_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/theme_bench.cpp
  DEPS vondi_theme)
