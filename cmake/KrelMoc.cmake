# krel_moc_in_batches(<target>)
#
# Runs moc on each header of <target> as a build step of its own and
# compiles the results inside the target's unity batches. AUTOMOC would put
# every moc result into one compilation unit (mocs_compilation.cpp) that
# waits for all of moc and then compiles alone: for the framework that unit
# was the longest single step of a build, on the critical path of every
# library, plug-in and test that links it. Every header is handed to moc
# (`-nn`: a header without meta-objects gives an empty file, silently), so
# adding Q_OBJECT to a header needs no change here. The target's own
# AUTOMOC goes off (it would take the unity batches' includes of the moc
# results for its own), so a target using this declares no meta-object in
# a .cpp file.
function(krel_moc_in_batches target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_headers)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "\\.h$")
      if(NOT IS_ABSOLUTE "${_source}")
        set(_source ${_dir}/${_source})
      endif()
      list(APPEND _headers ${_source})
    endif()
  endforeach()
  if(NOT _headers)
    return()
  endif()
  set_source_files_properties(${_headers} PROPERTIES SKIP_AUTOMOC ON)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  qt5_wrap_cpp(_mocs ${_headers} TARGET ${target} OPTIONS -nn)
  target_sources(${target} PRIVATE ${_mocs})
endfunction()
