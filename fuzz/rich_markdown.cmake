# The rich-text editor's markdown codec on arbitrary input: import, export and
# import again keep the text, and a second export writes the same markdown.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_RICH_MARKDOWN glib-2.0)
quillory_fuzz(rich_markdown_fuzz
  SOURCES rich_markdown_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/rich_markdown_codec.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/rich_document.cpp
  DEPS PkgConfig::FUZZ_RICH_MARKDOWN cmark-gfm-extensions cmark-gfm)
