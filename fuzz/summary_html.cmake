# Arbitrary text through the HTML sanitiser and the summary page; the output is
# parsed again to prove that no script and no event attribute came through.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_SUMMARY_GUMBO gumbo glib-2.0)
quillory_fuzz(summary_html_fuzz
  SOURCES summary_html_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/html_sanitizer.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/html/summary_html.cpp
  DEPS PkgConfig::FUZZ_SUMMARY_GUMBO fmt::fmt)
