# Arbitrary bytes through the office readers (CSV, XLSX, DOCX, XLS), the
# hosted viewers' list and navigation rule, and, as a CAD drawing reply,
# through the drawing page's configuration builder. The readers, the rules
# and the builder are compiled for the target; the clients' objects come from
# rest_replies.cmake.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_OFFICE libzip freexl pugixml glib-2.0)
quillory_fuzz(office_viewers_fuzz
  SOURCES office_viewers_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/office/office_readers.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/office/office_viewer_rules.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/viewers/cad_drawing_config.cpp
          $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_rest_deps} PkgConfig::FUZZ_OFFICE)

# Arbitrary bytes and keys through the embedded-font de-obfuscation and the
# font check of the DOCX font loader (registration is not reached).
quillory_pkg_modules(FUZZ_DOCX_FONTS fontconfig pangoft2 pangocairo freetype2)
quillory_fuzz(docx_fonts_fuzz
  SOURCES docx_fonts_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/office/docx_font_loader.cpp
  DEPS PkgConfig::FUZZ_DOCX_FONTS PkgConfig::FUZZ_OFFICE)
