# Where things land in the build tree. The program folder mirrors what the
# application expects beside its executable; `cmake --install` reproduces
# the same layout under the prefix.
#
#   stage/bin/Brevancor             the program
#   stage/bin/extensions/<p>/<p>.so the plug-ins with their resources
#   stage/bin/{defaults,lang,...}   resources beside the program
#   stage/lib/libkrel-*.so          the two shared libraries

set(KREL_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
set(KREL_PROGRAM_DIR ${KREL_STAGE_DIR}/bin)
set(KREL_LIBRARY_DIR ${KREL_STAGE_DIR}/lib)
set(KREL_EXTENSIONS_DIR ${KREL_PROGRAM_DIR}/extensions)
file(MAKE_DIRECTORY ${KREL_PROGRAM_DIR} ${KREL_LIBRARY_DIR} ${KREL_EXTENSIONS_DIR})

set(KREL_INSTALL_BINDIR bin)
set(KREL_INSTALL_LIBDIR lib)

set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KREL_LIBRARY_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)

# Relative run paths work in the build tree and after installation alike.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_WITH_INSTALL_RPATH OFF)

# Applies the rpath of a binary placed in `dir` (relative to the program
# folder), both for the build tree and for installation.
function(krel_set_rpath target depth)
  set(_up "")
  foreach(_i RANGE 1 ${depth})
    string(APPEND _up "/..")
  endforeach()
  set_target_properties(${target} PROPERTIES
    BUILD_RPATH "$ORIGIN${_up}/lib"
    INSTALL_RPATH "$ORIGIN${_up}/lib")
endfunction()
