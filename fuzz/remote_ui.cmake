# Compiled documents on arbitrary input: bytes through decoding and
# registration, and decoded libraries evaluated headless over arbitrary
# data. The runtime and the codec are compiled into the target for the
# instrumentation.
quillory_pkg_modules(FUZZ_REMOTE_UI_GLIB glib-2.0 gobject-2.0)
quillory_fuzz(remote_ui_fuzz
  SOURCES remote_ui_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/remote_ui_value.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/remote_ui_format.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/remote_ui_runtime.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/remote_ui_walk.cpp
          ${CMAKE_SOURCE_DIR}/engine/embedding/fl_value.cpp
          ${CMAKE_SOURCE_DIR}/engine/embedding/standard_codec.cpp
          ${CMAKE_SOURCE_DIR}/engine/embedding/fl_message_codec.cpp
  DEPS PkgConfig::FUZZ_REMOTE_UI_GLIB)
