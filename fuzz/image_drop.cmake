# Arbitrary path texts through the dropped-file name and photo extension rule,
# and arbitrary bytes through the decoder the pending previews use, at the
# tile's size, and through the drawing preview. The rules and the decoders are
# compiled in for the instrumentation.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_IMAGE_DROP gdk-pixbuf-2.0 glib-2.0 libsoup-3.0 librsvg-2.0)
quillory_fuzz_objects(image_drop_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/grouped_image_panel_drop_names.cpp
          ${CMAKE_SOURCE_DIR}/app/services/providers/tender_files_rules.cpp
          ${CMAKE_SOURCE_DIR}/engine/ui/image_loader.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/svg_preview.cpp
  DEPS engine_async engine_state vondi_models PkgConfig::FUZZ_IMAGE_DROP)
quillory_fuzz(image_drop_fuzz
  SOURCES image_drop_fuzz.cpp $<TARGET_OBJECTS:image_drop_fuzz_sources>
  DEPS engine_async vondi_models vondi_api vondi_error vondi_utils PkgConfig::FUZZ_IMAGE_DROP)
target_link_options(image_drop_fuzz PRIVATE -Wl,--allow-multiple-definition)
