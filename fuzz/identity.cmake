# The identity client's decoder of service replies and errors, and the
# loopback listener's request parser. Their sources are compiled into the
# targets so they carry the instrumentation.
find_package(OpenSSL 3 REQUIRED)
quillory_fuzz(identity_reply_fuzz
  SOURCES identity_reply_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/identity/identity_wire.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/utils/json.cpp
  DEPS Boost::json Threads::Threads fmt::fmt)
quillory_fuzz(callback_request_fuzz
  SOURCES callback_request_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/identity/callback_request.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/identity/identity_crypto.cpp
  DEPS OpenSSL::Crypto)
