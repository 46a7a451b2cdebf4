# Arbitrary bytes through the photo summary, the format sniffing, the
# compression worker's re-encode, the token reader and the social sign-in
# provider list. The photo and token
# sources are compiled into the target for the instrumentation; gdk-pixbuf and
# libexif are the system's.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_KIT_IMAGES gdk-pixbuf-2.0 libexif glib-2.0)
quillory_fuzz_objects(kit_images_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/kit_utils/image_codec.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/kit_utils/image_summary.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/kit_utils/image_metadata.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/kit_utils/image_compression.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/jwt_utils.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/auth_utils.cpp
  DEPS engine_ui engine_async vondi_logging vondi_json Boost::json PkgConfig::FUZZ_KIT_IMAGES)
quillory_fuzz(kit_images_fuzz
  SOURCES kit_images_fuzz.cpp $<TARGET_OBJECTS:kit_images_fuzz_sources>
  DEPS engine_ui engine_async vondi_logging vondi_json PkgConfig::FUZZ_KIT_IMAGES)
# Logging links the token reader's whole (batched) library as well: the
# instrumented copy, linked first, is the one used.
target_link_options(kit_images_fuzz PRIVATE -Wl,--allow-multiple-definition)
