# kx_resource_package(TARGET FOLDER): packs every file under FOLDER into the
# built-in resource package (tools/kxresources.py) and compiles it into
# TARGET, which publishes it as LinuxModuleResources and
# LinuxModuleResourceSize. Adding, changing or removing a resource rebuilds it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(kx_resource_package target folder)
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS ${folder}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.Resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/kxresources.py ${folder} ${out}
    DEPENDS ${resources} ${CMAKE_SOURCE_DIR}/tools/kxresources.py
    COMMENT "Packing the resources of ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
