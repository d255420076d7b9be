# kx_module(NAME DEPENDS <targets...> LIBS <external libraries...>)
#
# A module is a directory NAME with Interfaces/ (headers other modules
# include), Sources/ (compiled into the static library NAME) and Tests/
# (GoogleTest sources, compiled into NAME.Tests and registered with CTest).
#
# Executables link modules whole (kx_link_modules) so that registrations
# made by static initialisers are never dropped by the linker, and so that
# the foundation modules, which refer to one another, resolve in any order.

define_property(GLOBAL PROPERTY KX_MODULES BRIEF_DOCS "KX modules" FULL_DOCS "KX modules in order")

function(kx_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/Sources/*.cpp ${dir}/Sources/*.c)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${dir}/Interfaces/*.h)
  if(NOT srcs)
    return()  # a module whose sources are not written yet
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${dir}/Interfaces PRIVATE ${dir}/Sources)
  target_compile_options(${name} PRIVATE ${KX_WARNINGS} -fno-exceptions)
  target_link_libraries(${name} PUBLIC ${M_DEPENDS} ${M_LIBS} Threads::Threads)
  set_property(TARGET ${name} PROPERTY KX_DEPENDS ${M_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY KX_MODULES ${name})

  if(KX_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/Tests/*.cpp)
    if(tests)
      add_executable(${name}.Tests ${tests})
      target_compile_options(${name}.Tests PRIVATE ${KX_WARNINGS})
      target_include_directories(${name}.Tests PRIVATE ${dir}/Tests ${CMAKE_SOURCE_DIR}/tools/testkit)
      kx_link_modules(${name}.Tests ${name})
      target_link_libraries(${name}.Tests PRIVATE GTest::gtest GTest::gmock kxtestkit)
      # GoogleTest's headers are most of what a test file costs to compile:
      # they come precompiled, once for every test program (tools/testkit).
      target_precompile_headers(${name}.Tests REUSE_FROM kxtestpch)
      target_compile_options(${name}.Tests PRIVATE ${KX_TEST_OPTIONS})
      target_compile_definitions(${name}.Tests PRIVATE
        KX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KX_BINARY_DIR="${CMAKE_BINARY_DIR}"
        KX_TEST_DATA="${dir}/Tests/Data")
      kx_unity_tests(${name}.Tests)
      gtest_discover_tests(${name}.Tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "KX_HEADLESS=1" TIMEOUT 300)
      add_dependencies(${name}.Tests kxprobe)
    endif()
  endif()
endfunction()

# Collects NAME and every KX module it depends on, transitively.
function(_kx_closure out)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo m)
    if(m IN_LIST seen OR NOT TARGET ${m})
      continue()
    endif()
    get_target_property(type ${m} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND seen ${m})
    get_target_property(deps ${m} KX_DEPENDS)
    if(deps)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# kx_link_modules(TARGET modules...): links the modules and everything they
# depend on, each archive whole.
function(kx_link_modules target)
  _kx_closure(mods ${ARGN})
  set(files "")
  foreach(m ${mods})
    list(APPEND files $<TARGET_FILE:${m}>)
  endforeach()
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${files} -Wl,--no-whole-archive ${mods})
  add_dependencies(${target} ${mods})
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# kx_tsan_test(NAME MODULE sources...): a GoogleTest program of thread tests
# over the module, labelled "tsan" and added to the target kx_tsan_tests.
function(kx_tsan_test name module)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${KX_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/testkit)
  kx_link_modules(${name} ${module})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock kxtestkit)
  target_compile_definitions(${name} PRIVATE KX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KX_HEADLESS=1" TIMEOUT 300 LABELS tsan)
  add_dependencies(kx_tsan_tests ${name})
endfunction()
