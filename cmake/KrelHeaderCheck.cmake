# krel_header_check: compiles every header of the libraries (and later the
# plug-ins) on its own, one generated source per header, so a header that
# leans on what its includers happened to include first is found. Not part of
# the default build: `cmake --build <dir> --target krel_header_check`.

function(krel_add_header_check)
  set(_sources "")
  foreach(_tree kernel studio plugins)
    file(GLOB_RECURSE _headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${_tree}/*.h)
    foreach(_h IN LISTS _headers)
      string(MAKE_C_IDENTIFIER ${_h} _id)
      set(_cpp ${CMAKE_BINARY_DIR}/header_check/${_id}.cpp)
      file(CONFIGURE OUTPUT ${_cpp} CONTENT "#include \"${_h}\"\n" @ONLY)
      list(APPEND _sources ${_cpp})
    endforeach()
  endforeach()
  if(NOT _sources)
    return()
  endif()
  add_library(krel_header_check OBJECT EXCLUDE_FROM_ALL ${_sources})
  set_target_properties(krel_header_check PROPERTIES
    UNITY_BUILD OFF AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(krel_header_check PRIVATE krel-geometry Qt5::Widgets)
  if(TARGET krel-studio)
    target_link_libraries(krel_header_check PRIVATE krel-studio)
  endif()
endfunction()
