# The PDF engine: arbitrary bytes opened and rendered, and the range reader
# over arbitrary replies. poppler's own code is linked as it is.
quillory_pkg_modules(FUZZ_PDF_POPPLER poppler-glib)
quillory_pkg_modules(FUZZ_PDF_SOUP libsoup-3.0)
quillory_pkg_modules(FUZZ_PDF_CAIRO cairo)
# poppler is opened through the engine's loader library as the program opens
# it; the loader is linked as it is (it only names the library to open).
set(fuzz_pdf_deps engine_async engine_ui_pdf_poppler PkgConfig::FUZZ_PDF_POPPLER PkgConfig::FUZZ_PDF_SOUP
    PkgConfig::FUZZ_PDF_CAIRO Threads::Threads ${CMAKE_DL_LIBS})
quillory_fuzz_objects(pdf_engine_fuzz_objects
  SOURCES ${CMAKE_SOURCE_DIR}/engine/ui/pdf/range_reader.cpp
          ${CMAKE_SOURCE_DIR}/engine/ui/pdf/pdf_document.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/pdf_rendering_scale.cpp
  DEPS ${fuzz_pdf_deps})
quillory_fuzz(pdf_open_fuzz
  SOURCES pdf_open_fuzz.cpp $<TARGET_OBJECTS:pdf_engine_fuzz_objects>
  DEPS ${fuzz_pdf_deps})
quillory_fuzz(range_reader_fuzz
  SOURCES range_reader_fuzz.cpp $<TARGET_OBJECTS:pdf_engine_fuzz_objects>
  DEPS ${fuzz_pdf_deps})
