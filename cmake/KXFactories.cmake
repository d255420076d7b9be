# The class-factory registries: tools/kxgen/kxgen.py turns
# schema/factories.src.xml into KXFactories.h/.cpp (compiled into
# KX.System.IO) and one registration unit per built module that defines
# classes of the table (compiled into that module). It runs when CMake
# configures, after every module is declared: a row's class is registered
# when a built module defines it in a header (see the table's top). Adding
# a source file or a header re-runs the configure step, and so the check.

set(KX_FACTORIES_DIR ${CMAKE_BINARY_DIR}/Factories)

# kx_factory_units(TABLE OUTDIR NAME PROBE MODULE=DIR...): runs the generator
# and sets NAME_UNITS (module, unit file pairs) in the caller's scope.
function(kx_factory_units table outdir name probe)
  set(flags --name ${name})
  if(probe)
    list(APPEND flags --probe)
  endif()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/kxgen/kxgen.py factories ${table} ${outdir} ${flags} ${ARGN}
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The factory table ${table} was refused: ${error}")
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${table} ${CMAKE_SOURCE_DIR}/tools/kxgen/kxgen.py)
  include(${outdir}/${name}.cmake)
  set(${name}_UNITS ${${name}_UNITS} PARENT_SCOPE)
endfunction()

# kx_factories(): the program's registries, over every module declared so far.
function(kx_factories)
  get_property(modules GLOBAL PROPERTY KX_MODULES)
  set(pairs "")
  foreach(m ${modules})
    list(APPEND pairs "${m}=${CMAKE_SOURCE_DIR}/${m}")
    # Private headers may define classes of the table too.
    file(GLOB_RECURSE private CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${m}/Sources/*.h)
  endforeach()
  kx_factory_units(${CMAKE_SOURCE_DIR}/schema/factories.src.xml ${KX_FACTORIES_DIR} KXFactories ON ${pairs})
  target_sources(KX.System.IO PRIVATE ${KX_FACTORIES_DIR}/KXFactories.h ${KX_FACTORIES_DIR}/KXFactories.cpp)
  target_include_directories(KX.System.IO PUBLIC ${KX_FACTORIES_DIR})
  set(units ${KXFactories_UNITS})
  while(units)
    list(POP_FRONT units module unit)
    target_sources(${module} PRIVATE ${KX_FACTORIES_DIR}/${unit})
  endwhile()
endfunction()

# The registry tests' own small table, generated the same way into their program.
function(kx_test_factories)
  if(NOT TARGET KX.System.IO.Tests)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/KX.System.IO/Tests/Factories)
  set(out ${CMAKE_BINARY_DIR}/TestFactories)
  kx_factory_units(${dir}/factories-test.xml ${out} KXTestFactories OFF KXTestShapes=${dir})
  set(units ${KXTestFactories_UNITS})
  set(files ${out}/KXTestFactories.cpp)
  while(units)
    list(POP_FRONT units module unit)
    list(APPEND files ${out}/${unit})
  endwhile()
  target_sources(KX.System.IO.Tests PRIVATE ${files})
  target_include_directories(KX.System.IO.Tests PRIVATE ${out} ${dir}/Interfaces)
endfunction()
