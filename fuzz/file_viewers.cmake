# Arbitrary bytes through the image format sniffing, size check and decode,
# and arbitrary names, types and keys through the file-kind detection, the
# viewers' extensions and the temporary audio file name. The decoder, the
# detection and the name builders are compiled in for the instrumentation.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_FILE_VIEWERS gdk-pixbuf-2.0 glib-2.0 libsoup-3.0)
quillory_fuzz_objects(file_viewers_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/engine/ui/image_loader.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/file_type_utils.cpp ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/files_enums.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/viewers/viewer_file_names.cpp
  DEPS engine_async vondi_models PkgConfig::FUZZ_FILE_VIEWERS)
quillory_fuzz(file_viewers_fuzz
  SOURCES file_viewers_fuzz.cpp $<TARGET_OBJECTS:file_viewers_fuzz_sources>
  DEPS engine_async vondi_models vondi_utils PkgConfig::FUZZ_FILE_VIEWERS)
# The records link the image loader's whole (batched) library as well: the
# instrumented copy, linked first, is the one used.
target_link_options(file_viewers_fuzz PRIVATE -Wl,--allow-multiple-definition)
