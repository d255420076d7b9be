# The shaders: tools/kxshaders.py turns each description Shaders/NAME.json
# (its variants' define values, uniform and sampler tables and program texts)
# into the shader files NAME.ogl.vs and NAME.ogl.ps, which are packed with the
# built-in resources. KX_SHADER_RESOURCES lists the files made.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB KX_SHADER_DESCRIPTIONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Shaders/*.json)
file(GLOB KX_SHADER_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Shaders/*.vp ${CMAKE_SOURCE_DIR}/Shaders/*.fp)
set(KX_SHADER_RESOURCE_DIR ${CMAKE_BINARY_DIR}/Generated)
set(KX_SHADER_RESOURCES "")
foreach(description ${KX_SHADER_DESCRIPTIONS})
  get_filename_component(name ${description} NAME_WE)
  list(APPEND KX_SHADER_RESOURCES ${KX_SHADER_RESOURCE_DIR}/${name}.ogl.vs ${KX_SHADER_RESOURCE_DIR}/${name}.ogl.ps)
endforeach()
if(KX_SHADER_DESCRIPTIONS)
  add_custom_command(OUTPUT ${KX_SHADER_RESOURCES}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/kxshaders.py ${KX_SHADER_RESOURCE_DIR}
            ${KX_SHADER_DESCRIPTIONS}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/kxshaders.py ${KX_SHADER_DESCRIPTIONS} ${KX_SHADER_PROGRAMS}
    COMMENT "Packing the shaders"
    VERBATIM)
endif()
