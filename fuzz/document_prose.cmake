# Prose on arbitrary input: the math pre-pass, cmark-gfm, the block stage and
# the TeX parser and layout, without a display. Sources are compiled into the
# target for the instrumentation.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_PROSE_PANGO pangocairo glib-2.0)
quillory_fuzz(document_prose_fuzz
  SOURCES document_prose_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/markdown_math.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/markdown_blocks.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/rich_markdown_codec.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/rich_document.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/document/math/tex_parse.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/document/math/tex_layout.cpp
  DEPS PkgConfig::FUZZ_PROSE_PANGO cmark-gfm-extensions cmark-gfm)
