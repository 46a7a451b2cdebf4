# Document texts on arbitrary input: the pieces of the id rewrite and the
# spans and links built from them, against the plain rewrite. Sources are
# compiled into the target for the instrumentation.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_DOC_GLIB glib-2.0)
quillory_fuzz(document_text_fuzz
  SOURCES document_text_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/document/doc_text_spans.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/prose.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/decimal_text.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/text.cpp
  DEPS PkgConfig::FUZZ_DOC_GLIB)
