# One pkg-config query costs about a dozen runs of pkg-config, and folders ask
# for the same modules over and over: each module is asked once per configure,
# as a global target, and a folder's set is put together from those answers.
#
#   quillory_pkg_modules(<prefix> [GLOBAL] <module>...)
#
# defines PkgConfig::<prefix> as pkg_check_modules(<prefix> REQUIRED
# IMPORTED_TARGET ...) would (its variables are not set).
function(quillory_pkg_modules prefix)
  set(scope)
  set(modules ${ARGN})
  if(modules AND "${ARGV1}" STREQUAL "GLOBAL")
    set(scope GLOBAL)
    list(REMOVE_AT modules 0)
  endif()
  if(TARGET PkgConfig::${prefix})
    get_target_property(known PkgConfig::${prefix} QUILLORY_PKG_MODULES)
    if(NOT known STREQUAL "${modules}")
      message(FATAL_ERROR "PkgConfig::${prefix} is already defined for '${known}', not '${modules}': pick another prefix")
    endif()
    return()
  endif()
  set(parts)
  foreach(module IN LISTS modules)
    string(MAKE_C_IDENTIFIER "${module}" id)
    if(NOT TARGET PkgConfig::QUILLORY_PKG_${id})
      pkg_check_modules(QUILLORY_PKG_${id} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    endif()
    list(APPEND parts PkgConfig::QUILLORY_PKG_${id})
  endforeach()
  add_library(PkgConfig::${prefix} INTERFACE IMPORTED ${scope})
  set_target_properties(PkgConfig::${prefix} PROPERTIES QUILLORY_PKG_MODULES "${modules}")
  target_link_libraries(PkgConfig::${prefix} INTERFACE ${parts})
endfunction()
