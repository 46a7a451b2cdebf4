# Arbitrary text through what the markdown, HTML and e-mail viewers read: the
# markdown renderer's block stage, the editor's markdown import, the HTML
# sanitiser with the file view's policy (its output parsed again), the
# document test, the photo uid, the attachment size and kind. Compiled in for
# the instrumentation; no display.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_MARKDOWN_VIEWERS gumbo glib-2.0 pangocairo)
quillory_fuzz(markdown_viewers_fuzz
  SOURCES markdown_viewers_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/viewers/viewer_texts.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/interactive_html/html_document_rules.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/rich_markdown_codec.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/rich_document.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/html_sanitizer.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/file_type_utils.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/files_enums.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/markdown_math.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/markdown_blocks.cpp
  DEPS PkgConfig::FUZZ_MARKDOWN_VIEWERS cmark-gfm-extensions cmark-gfm fmt::fmt vondi_models vondi_utils)
# The file-kind reading links the utilities' whole (batched) library, which
# holds the sanitiser too: the instrumented copy, linked first, is the one used.
target_link_options(markdown_viewers_fuzz PRIVATE -Wl,--allow-multiple-definition)
