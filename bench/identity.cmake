# One sign-in's SRP work on the client (secret, public value, password key and claim).
if(TARGET vondi_identity)
  quillory_bench(identity_srp_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/identity_srp_bench.cpp
    DEPS vondi_identity)
  if(TARGET identity_srp_bench)
    target_compile_definitions(identity_srp_bench PRIVATE
      QUILLORY_SRP_VECTORS="${CMAKE_SOURCE_DIR}/vondi_common/identity/tests/srp_vectors.json")
  endif()
endif()
