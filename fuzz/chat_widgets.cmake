# The chat's markdown through the renderer's display-free stage and the
# attachment data-URL decoder, on arbitrary bytes.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_CHAT_WIDGETS_PANGO pango glib-2.0)
quillory_fuzz(chat_widgets_fuzz
  SOURCES chat_widgets_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/markdown_math.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/markdown_blocks.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/rich_markdown_codec.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/markdown/rich_document.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/chat_widgets_markdown_rules.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/chat_widgets_images.cpp
  DEPS PkgConfig::FUZZ_CHAT_WIDGETS_PANGO cmark-gfm-extensions cmark-gfm)
