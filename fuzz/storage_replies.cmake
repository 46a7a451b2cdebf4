# The storage client's reply decoders: the identity pool's JSON replies and
# the storage service's error documents, over arbitrary bodies.
quillory_fuzz(storage_replies_fuzz
  SOURCES storage_replies_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/storage/storage_wire.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/identity/identity_wire.cpp ${CMAKE_SOURCE_DIR}/vondi_common/utils/json.cpp
  DEPS Boost::json Threads::Threads fmt::fmt)
