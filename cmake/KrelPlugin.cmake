# krel_add_plugin(<name> SOURCES <files...> [RESOURCES <dir>] [LIBRARIES <libs...>]
#                 [EXTENSIONS_DIR <dir>])
#
# Builds a Qt plug-in module named after its deliverable (for example
# libkrel-shapes) into <program folder>/extensions/<name>/<name>.so and
# copies the plug-in's resource files from <dir> (settings.json, menus.json,
# lang/en.json, icons/, help/) beside it. The same layout is installed.
# EXTENSIONS_DIR builds into <dir>/<name>/ instead and installs nothing
# (plug-ins that only tests load).
function(krel_add_plugin name)
  cmake_parse_arguments(ARG "" "RESOURCES;EXTENSIONS_DIR" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  if(ARG_EXTENSIONS_DIR)
    set(_dir ${ARG_EXTENSIONS_DIR}/${name})
  else()
    set(_dir ${KREL_EXTENSIONS_DIR}/${name})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${_dir}
    AUTOMOC ON)
  target_compile_definitions(${name} PRIVATE QT_PLUGIN QT_SHARED)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  krel_set_rpath(${name} 3)
  if(ARG_EXTENSIONS_DIR)
    if(ARG_RESOURCES)
      krel_copy_resources(${name} ${ARG_RESOURCES} ${_dir} "")
    endif()
    return()
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION ${KREL_INSTALL_BINDIR}/extensions/${name})

  if(ARG_RESOURCES)
    krel_copy_resources(${name} ${ARG_RESOURCES} ${_dir}
                        ${KREL_INSTALL_BINDIR}/extensions/${name})
  endif()
endfunction()

# krel_add_plugin_library(<name> STATIC|OBJECT <sources...>)
#
# The library of a plug-in's own objects (its kinds, panels, tools), which
# the module, the plug-in's tests and benchmarks link alike, so that all of
# them are made of the same objects: position-independent, including from
# the source root and linking the framework and the kernel. Qt's moc and rcc
# run for it as for every target. An OBJECT library is the module's whole
# body, the plug-in object among it, so its objects are compiled as a Qt
# plug-in's.
function(krel_add_plugin_library name kind)
  add_library(${name} ${kind} ${ARGN})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(kind STREQUAL "OBJECT")
    target_compile_definitions(${name} PRIVATE QT_PLUGIN QT_SHARED)
  endif()
  target_link_libraries(${name} PUBLIC krel-studio krel-geometry)
  krel_plugin_precompiled_header(${name} ${kind})
endfunction()

# The plug-ins' sources parse the same Qt, framework and kernel headers, which
# is about two fifths of their compile time: one precompiled header serves
# every plug-in library, made by a library that is never linked and has the
# same usage requirements. A header is only valid with the macros it was
# made with, so the object libraries (compiled as Qt plug-in code) share a
# second one. Only framework and kernel headers go in: a plug-in never
# includes another plug-in.
set(KREL_PLUGIN_PCH_HEADERS
  <QtCore/QByteArray> <QtCore/QList> <QtCore/QObject> <QtCore/QPointer> <QtCore/QString>
  <QtCore/QVariant> <QtCore/QVector> <QtGui/QColor> <QtGui/QImage> <QtGui/QPainter>
  <QtWidgets/QWidget> <algorithm> <cmath> <cstdint> <cstring> <functional> <limits>
  <memory> <utility> <vector>
  kernel/geometry/primitives.h kernel/geometry/trans_affine.h kernel/graphic/graphic.h
  kernel/raster/raster.h
  studio/core/core.h studio/evaluation/node_cache.h studio/evaluation/scene_node_cache.h
  studio/gui/krel_core.h studio/nodes/vector_node_bases.h studio/parameter_views/parameter_layout.h
  studio/parameter_views/parameter_view_group.h studio/parameter_views/rows_group.h
  studio/parameters/bool_parameter.h studio/parameters/data_type.h studio/parameters/double_parameter.h
  studio/parameters/integer_parameter.h studio/parameters/option_parameter.h
  studio/parameters/parameter_rows.h studio/parameters/point_d_parameter.h
  studio/document/selection_manager.h studio/graph/layer.h studio/graph/node.h studio/graph/port.h
  studio/commands/command.h studio/commands/undo_manager.h studio/plugins/node_information.h)

function(krel_plugin_precompiled_header target kind)
  set(_owner krel_plugin_header)
  if(kind STREQUAL "OBJECT")
    set(_owner krel_plugin_object_header)
  endif()
  if(NOT TARGET ${_owner})
    set(_headers "")
    foreach(_h IN LISTS KREL_PLUGIN_PCH_HEADERS)
      if(_h MATCHES "^<")
        list(APPEND _headers ${_h})
      else()
        list(APPEND _headers ${PROJECT_SOURCE_DIR}/${_h})
      endif()
    endforeach()
    krel_precompiled_header_owner(${_owner} ${_headers})
    set_target_properties(${_owner} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${_owner} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${_owner} PRIVATE krel-studio krel-geometry)
    if(kind STREQUAL "OBJECT")
      target_compile_definitions(${_owner} PRIVATE QT_PLUGIN QT_SHARED)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_owner})
endfunction()

# Copies the resource files below `source` into `dest` of the build tree
# whenever `target` builds, and installs them under `install_dest`.
function(krel_copy_resources target source dest install_dest)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false
       RELATIVE ${source} ${source}/*)
  set(_outputs "")
  foreach(_f IN LISTS _files)
    set(_out ${dest}/${_f})
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source}/${_f} ${_out}
      DEPENDS ${source}/${_f}
      COMMENT "" VERBATIM)
    list(APPEND _outputs ${_out})
  endforeach()
  add_custom_target(${target}_resources ALL DEPENDS ${_outputs})
  if(TARGET ${target})
    add_dependencies(${target} ${target}_resources)
  endif()
  if(install_dest)
    install(DIRECTORY ${source}/ DESTINATION ${install_dest})
  endif()
endfunction()
