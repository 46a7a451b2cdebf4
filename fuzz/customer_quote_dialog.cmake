# The customer quote dialog's rules over arbitrary texts: the e-mail check,
# the failure text and the prepared e-mail; compiled for the target so they
# carry the instrumentation.
quillory_pkg_modules(FUZZ_CUSTOMER_QUOTE_GLIB glib-2.0)
quillory_fuzz(customer_quote_dialog_fuzz
  SOURCES customer_quote_dialog_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/customer_quote_rules.cpp
  DEPS PkgConfig::FUZZ_CUSTOMER_QUOTE_GLIB)
