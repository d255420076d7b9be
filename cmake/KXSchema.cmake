# The data-model schema: tools/kxgen/kxgen.py turns schema/KXDataModel.src.xml
# and schema/vocabulary.txt (with the model-object rows of
# schema/factories.src.xml: the classes made by name) into the members,
# descriptors and registration of the data-model classes (the core's share
# is compiled into KX.Modelling, the rest into KX.DataModel), the vocabulary
# constants, and the two schema resources, which are packed with the
# built-in resources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KX_SCHEMA_DIR ${CMAKE_BINARY_DIR}/Schema)
set(KX_SCHEMA_RESOURCE_DIR ${CMAKE_BINARY_DIR}/Generated)
set(KX_SCHEMA_MODELLING
  ${KX_SCHEMA_DIR}/modelling/KXModellingSchema.h ${KX_SCHEMA_DIR}/modelling/KXModellingSchema.cpp
  ${KX_SCHEMA_DIR}/modelling/KXVocabulary.h ${KX_SCHEMA_DIR}/modelling/KXVocabulary.cpp)
set(KX_SCHEMA_DATAMODEL
  ${KX_SCHEMA_DIR}/datamodel/KXDataModelClasses.h ${KX_SCHEMA_DIR}/datamodel/KXDataModelRegistration.cpp
  ${KX_SCHEMA_DIR}/datamodel/KXDataModelClasses1.cpp ${KX_SCHEMA_DIR}/datamodel/KXDataModelClasses2.cpp
  ${KX_SCHEMA_DIR}/datamodel/KXDataModelClasses3.cpp)
set(KX_SCHEMA_RESOURCES
  ${KX_SCHEMA_RESOURCE_DIR}/KXDataModel.xml ${KX_SCHEMA_RESOURCE_DIR}/KXDataModel_auto.xml)
# The grammar of the model objects' XML elements, for the tests.
set(KX_MODEL_GRAMMAR ${KX_SCHEMA_DIR}/grammar/KXModelElements.rng)

add_custom_command(
  OUTPUT ${KX_SCHEMA_MODELLING} ${KX_SCHEMA_DATAMODEL} ${KX_SCHEMA_RESOURCES} ${KX_MODEL_GRAMMAR}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/kxgen/kxgen.py
          ${CMAKE_SOURCE_DIR}/schema/KXDataModel.src.xml ${CMAKE_SOURCE_DIR}/schema/vocabulary.txt
          ${KX_SCHEMA_DIR} ${KX_SCHEMA_RESOURCE_DIR} --factories ${CMAKE_SOURCE_DIR}/schema/factories.src.xml
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/kxgen/kxgen.py ${CMAKE_SOURCE_DIR}/schema/KXDataModel.src.xml
          ${CMAKE_SOURCE_DIR}/schema/vocabulary.txt ${CMAKE_SOURCE_DIR}/schema/factories.src.xml
  COMMENT "Generating the data-model schema"
  VERBATIM)
add_custom_target(kx_schema DEPENDS ${KX_SCHEMA_MODELLING} ${KX_SCHEMA_DATAMODEL} ${KX_SCHEMA_RESOURCES}
                  ${KX_MODEL_GRAMMAR})

# kx_schema_sources(TARGET modelling|datamodel): compiles that share into TARGET.
function(kx_schema_sources target share)
  if(share STREQUAL "modelling")
    target_sources(${target} PRIVATE ${KX_SCHEMA_MODELLING})
  else()
    target_sources(${target} PRIVATE ${KX_SCHEMA_DATAMODEL})
  endif()
  target_include_directories(${target} PUBLIC ${KX_SCHEMA_DIR}/${share})
  add_dependencies(${target} kx_schema)
endfunction()

# The generator's own tests (reproducible output, checked inputs, resources
# that follow schema/KXDataModel.rng under xmllint).
if(KX_BUILD_TESTS)
  add_test(NAME kxgen.Tests COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/kxgen/test_kxgen.py)
endif()
