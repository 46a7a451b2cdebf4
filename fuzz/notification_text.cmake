# The notification text building (escaping, the link search, the address
# rules and the whole Markdown) on arbitrary text, compiled for the target so
# it carries the instrumentation.
quillory_fuzz(notification_text_fuzz
  SOURCES notification_text_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/core/notifications/notification_text.cpp
  DEPS vondi_system_notifications vondi_utils)
