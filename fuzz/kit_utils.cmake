# Typed and agent-written texts through the money, percent, prose and TZ
# readers. Their sources are compiled into the target for the instrumentation.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_KIT_GLIB glib-2.0)
quillory_fuzz(kit_utils_fuzz
  SOURCES kit_utils_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/money.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/percent.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/decimal_text.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/prose.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/time_zone.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/zone_offsets.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/text.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/countries.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/currency_format.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/date_time.cpp
  DEPS engine_async PkgConfig::FUZZ_KIT_GLIB)
