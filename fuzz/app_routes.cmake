# The deep-link functions, the sign-in redirect and the route table's legacy
# redirect over arbitrary locations, with the location parser they share;
# compiled for the target so they carry the instrumentation.
quillory_fuzz(app_routes_fuzz
  SOURCES app_routes_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/core/routing/sign_in_redirect.cpp
          ${CMAKE_SOURCE_DIR}/app/core/routing/route_redirects.cpp
          ${CMAKE_SOURCE_DIR}/engine/router/location.cpp
  DEPS Boost::json fmt::fmt)
