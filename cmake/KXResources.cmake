# kx_resource_package(TARGET FOLDER [GENERATED FOLDER FILES...]): packs every
# file under FOLDER, and under the GENERATED folder whose files the build
# makes (FILES are their outputs), into the built-in resource package
# (tools/kxresources.py) and compiles it into TARGET, which publishes it as
# LinuxModuleResources and LinuxModuleResourceSize. Adding, changing or
# removing a resource rebuilds it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(kx_resource_package target folder)
  cmake_parse_arguments(P "" "GENERATED" "FILES" ${ARGN})
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS ${folder}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.Resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/kxresources.py ${folder} ${out} ${P_GENERATED}
    DEPENDS ${resources} ${P_FILES} ${CMAKE_SOURCE_DIR}/tools/kxresources.py
    COMMENT "Packing the resources of ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# kx_font_resources(FOLDER_VAR FILES_VAR): the build makes the metrics of the
# twelve standard PDF fonts and the glyph list under <build>/Generated/Fonts
# (tools/kxfonts.py, from fonts-urw-base35 and python3-fonttools); gives the
# folder to pack and the files made.
function(kx_font_resources folder_var files_var)
  set(folder ${CMAKE_BINARY_DIR}/Generated)
  set(files "")
  foreach(name Helvetica Helvetica-Bold Helvetica-Oblique Helvetica-BoldOblique
               Times-Roman Times-Bold Times-Italic Times-BoldItalic
               Courier Courier-Bold Courier-Oblique Courier-BoldOblique)
    list(APPEND files ${folder}/Fonts/${name}.afm)
  endforeach()
  list(APPEND files ${folder}/Fonts/glyphlist.txt)
  # Debian's own interpreter, which has fontTools.
  add_custom_command(OUTPUT ${files}
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/kxfonts.py ${folder}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/kxfonts.py
    COMMENT "Making the standard PDF fonts' metrics and the glyph list"
    VERBATIM)
  set(${folder_var} ${folder} PARENT_SCOPE)
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()
