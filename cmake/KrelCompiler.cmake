# Compiler settings shared by every target: warnings, sanitizers, ccache.

find_program(KREL_CCACHE ccache)
if(KREL_CCACHE)
  # Precompiled headers and ccache only work together with relaxed checks.
  set(_launcher ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${KREL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

add_compile_options(-Wall -Wextra)

# Log lines name their function and line in every build type, not only in
# debug builds.
add_compile_definitions(QT_MESSAGELOGCONTEXT)

if(KREL_FUZZ)
  # Coverage counters and the sanitizers in everything, the two libraries
  # included; only the fuzz targets link libFuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

if(KREL_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${KREL_SANITIZE}")
  foreach(_s IN LISTS _sanitizers)
    add_compile_options(-fsanitize=${_s})
    add_link_options(-fsanitize=${_s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fno-sanitize-recover=all)
endif()

# Shared libraries hide nothing explicitly yet; keep default visibility so
# plug-ins can derive from any framework class.
