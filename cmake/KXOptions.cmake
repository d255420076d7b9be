# Build options shared by every target: language level, warnings, sanitizers,
# fuzzing instrumentation and the compiler cache.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(KX_BUILD_TESTS "Build the tests, kxprobe and the benchmarks" ON)
option(KX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KX_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(KX_TSAN "Build with ThreadSanitizer (for the test programs labelled tsan)" OFF)
option(KX_WERROR "Treat warnings as errors" OFF)
option(KX_UNITY_TESTS "Compile the test programs in batches of files (faster whole builds, slower edits)" OFF)

find_program(KX_CCACHE ccache)
if(KX_CCACHE)
  # Precompiled headers are cached only with this sloppiness; the base
  # folder lets work trees of one repository share the cache.
  set(KX_CCACHE_LAUNCH ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${KX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${KX_CCACHE_LAUNCH})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KX_CCACHE_LAUNCH})
endif()

# Results of number text and geometry must not depend on FMA contraction.
add_compile_options(-ffp-contract=off -fno-fast-math)
set(KX_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(KX_WERROR)
  list(APPEND KX_WARNINGS -Werror)
endif()
# GCC 12 reports false bounds errors inside the standard library's inlined
# string copies once its headers come from a precompiled header; tests only.
# Test programs need no heavy optimisation and little debug information:
# line tables are enough for a failure's stack, and they halve compile time.
set(KX_TEST_OPTIONS -Og -g1)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KX_TEST_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
endif()

if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KX_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # The test programs' own files are never fuzzed: without the coverage
  # instrumentation they compile about a sixth faster.
  list(APPEND KX_TEST_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# lld links the programs (each links most modules whole) three to four times
# faster than the system's default linker.
find_program(KX_LLD ld.lld)
if(KX_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(KX_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Headers precompiled once per test program.
  set(KX_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <set> <memory>
      <functional> <algorithm> <thread> <atomic> <chrono> <fstream> <sstream>)
endif()
find_package(PkgConfig REQUIRED)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(KX_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
