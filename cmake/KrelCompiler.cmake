# Compiler settings shared by every target: warnings, sanitizers, unity
# batches, the linker and ccache.

option(KREL_WERROR "Treat compiler warnings as errors" OFF)
option(KREL_UNITY_BUILD "Compile sources in unity batches" ON)
set(KREL_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per unity batch")
set(KREL_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld, then the default), mold, lld, bfd or default")

find_program(KREL_CCACHE ccache)
if(KREL_CCACHE)
  # Precompiled headers and ccache only work together with relaxed checks.
  # The base folder makes paths inside the tree relative, so two clones (and
  # two build folders) share hits; no_hash_dir keeps the working folder out
  # of the hash, which only costs exact paths in debug information.
  set(_launcher ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "CCACHE_NOHASHDIR=1"
      ${KREL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

add_compile_options(-Wall -Wextra)
if(KREL_WERROR)
  add_compile_options(-Werror)
endif()
# GCC's object-size tracking at -O2 and above loses Qt 5's QVector data
# behind its shared empty header and reports writes into it that cannot
# happen (QVector::append, writes through operator[] after resize); the
# checked build (-O1) keeps the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-Wno-stringop-overflow)
endif()

# Unity batches cut the cost of parsing the Qt, AGG and standard headers
# again for every source; a file-local name must therefore be unique within
# its folder (each target's sources batch together in folder order). Batches
# of 32 compile the whole tree in about a fifth less processor time than
# batches of 16, which is what a two-core machine with a cold cache waits
# for; an edit recompiles a larger batch.
if(KREL_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KREL_UNITY_BATCH_SIZE})
endif()

# The linker: mold and lld link the large debug-information libraries in a
# fraction of the time GNU ld needs.
set(_linker "")
if(KREL_LINKER STREQUAL "auto")
  find_program(KREL_MOLD mold)
  find_program(KREL_LLD ld.lld)
  if(KREL_MOLD)
    set(_linker mold)
  elseif(KREL_LLD)
    set(_linker lld)
  endif()
elseif(NOT KREL_LINKER STREQUAL "default")
  set(_linker ${KREL_LINKER})
endif()
if(_linker)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${_linker})
  check_cxx_source_compiles("int main() { return 0; }" KREL_LINKER_${_linker}_WORKS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(KREL_LINKER_${_linker}_WORKS)
    add_link_options(-fuse-ld=${_linker})
  endif()
endif()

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
  # Beside the address checker, the undefined-behaviour checker's pointer
  # checks are a test on nearly every load, member access and pointer step:
  # null and alignment on every access, pointer-overflow on every index and
  # iterator step, object-size on every access whose object the compiler can
  # size. Together they are a third of a library source's compile time, which
  # a two-core machine with a cold cache waits for. The address checker
  # already stops on any access through a null pointer and on any access
  # outside its object, and x86 loads misaligned data as it is; what is left
  # to them alone (a pointer computed past its object and never read) is not
  # worth that. They stay an option for a build that wants them.
  option(KREL_UBSAN_POINTER_CHECKS
         "Check every pointer access for null, alignment, overflow and object size too" OFF)
  if(KREL_SANITIZE MATCHES "undefined" AND KREL_SANITIZE MATCHES "address"
     AND NOT KREL_UBSAN_POINTER_CHECKS)
    add_compile_options(-fno-sanitize=null,alignment,pointer-overflow,object-size)
  endif()
endif()

# Above the kernel, the address-checked build compiles at -Og with the
# address checks as calls instead of inline code. Together they take more
# than half off a framework or plug-in source's compile time (the two help
# each other: with outlined checks -Og has far less code to keep apart),
# and that code is set-up, widgets and bookkeeping, not the hot loops. The
# kernel keeps the build's level and inline checks: its sources gain
# nothing from either and its tests run its arithmetic hard. Every access
# is still checked; only how the check is reached changes. The thread
# checker's build takes the level too (a fifth off a framework source; its
# checks are calls already), and every access is instrumented as before.
set(KREL_CHECKED_FRAMEWORK_OPT "-Og" CACHE STRING
    "Optimisation of framework, plug-in and program code in address-checked debug builds (empty: the build's own)")
option(KREL_CHECKED_OUTLINED "Reach the address checks of code above the kernel through calls" ON)
function(krel_checked_code_above_kernel)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" OR NOT KREL_SANITIZE MATCHES "address|thread")
    return()
  endif()
  if(KREL_CHECKED_FRAMEWORK_OPT)
    add_compile_options(${KREL_CHECKED_FRAMEWORK_OPT})
  endif()
  if(KREL_CHECKED_OUTLINED AND KREL_SANITIZE MATCHES "address")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_compile_options("SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
    else()
      add_compile_options(--param=asan-instrumentation-with-call-threshold=0)
    endif()
  endif()
endfunction()

# Shared libraries hide nothing explicitly yet; keep default visibility so
# plug-ins can derive from any framework class.

# Tests, benchmarks and fuzz targets are mostly assertion macros and set-up
# run once, and they are most of what the checked build compiles: in a debug
# build they compile unoptimised, about half the compile time of -O1 (a
# quarter less than -Og), while the libraries they exercise keep the build's
# own level and the tests run as fast as before. A test area whose own code
# computes references pixel by pixel asks for `OPT -Og` instead.
set(KREL_TEST_CODE_OPT "-O0" CACHE STRING
    "Optimisation of test, benchmark and fuzz code in debug builds (empty: the build's own)")
#
# The undefined-behaviour checker's instrumentation is about a third of the
# compile time of a test source and most of what it checks there is the
# test's own set-up; the libraries under test keep it (and the address
# checker stays everywhere, so a test touching freed memory is still seen).
option(KREL_TEST_CODE_UBSAN "Instrument test, benchmark and fuzz code for undefined behaviour too" OFF)
#
# The address checker's stack redzones are most of what is left of a test
# source's compile time: every assertion macro makes stack temporaries that
# each get a poisoned frame slot. Test code keeps heap, global and
# use-after-free checking; only its own stack frames go unchecked.
option(KREL_TEST_CODE_ASAN_STACK "Check stack accesses in test, benchmark and fuzz code too" OFF)
#
# krel_test_code_options(<target> [OPT <level>]): OPT replaces
# KREL_TEST_CODE_OPT for this target.
function(krel_test_code_options target)
  cmake_parse_arguments(ARG "" "OPT" "" ${ARGN})
  set(_opt ${KREL_TEST_CODE_OPT})
  if(ARG_OPT AND KREL_TEST_CODE_OPT)
    set(_opt ${ARG_OPT})
  endif()
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND _opt)
    target_compile_options(${target} PRIVATE ${_opt})
  endif()
  # An area that asks for a level of its own runs its own loops hard: its
  # address checks stay inline (GCC's default threshold).
  if(ARG_OPT AND KREL_CHECKED_OUTLINED AND KREL_SANITIZE MATCHES "address"
     AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE --param=asan-instrumentation-with-call-threshold=7000)
  endif()
  if(KREL_SANITIZE MATCHES "undefined" AND NOT KREL_TEST_CODE_UBSAN)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  if(KREL_SANITIZE MATCHES "address" AND NOT KREL_TEST_CODE_ASAN_STACK)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${target} PRIVATE "SHELL:-mllvm -asan-stack=0")
    else()
      target_compile_options(${target} PRIVATE --param=asan-stack=0)
    endif()
  endif()
endfunction()

# krel_start_long_tests_first(<name>:<seconds> ...)
# Gives the named CTest entries of the calling folder their cost, so that
# the longest start first: a fresh build has no timing history, and a long
# entry started last leaves the other cores idle while it finishes.
function(krel_start_long_tests_first)
  foreach(_costly IN LISTS ARGN)
    string(REPLACE ":" ";" _pair ${_costly})
    list(GET _pair 0 _name)
    list(GET _pair 1 _cost)
    if(TEST ${_name})
      set_tests_properties(${_name} PROPERTIES COST ${_cost})
    endif()
  endforeach()
endfunction()

# krel_precompiled_header_owner(<name> <headers...>): an object library that
# is compiled only to make a precompiled header of <headers> for other
# targets to reuse (REUSE_FROM). The caller gives it the usage requirements
# and options of those targets, so the header stays valid for each of them.
function(krel_precompiled_header_owner name)
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(GENERATE OUTPUT ${_source} CONTENT "// Compiled only to make a precompiled header.\n")
  add_library(${name} OBJECT ${_source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()
