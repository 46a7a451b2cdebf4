# The update feed reader on arbitrary JSON: every channel read and evaluated,
# and the version order over two texts cut from the input. The reader is
# compiled into the target so it carries the instrumentation.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_UPDATE_FEED_GLIB glib-2.0)
quillory_fuzz(update_feed_fuzz
  SOURCES update_feed_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/core/updates/update_metadata.cpp
  DEPS vondi_config vondi_utils engine_async PkgConfig::FUZZ_UPDATE_FEED_GLIB)
