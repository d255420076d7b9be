# kx_unity_tests(TARGET): with KX_UNITY_TESTS on, the test program's files
# are compiled in batches of eight, which roughly halves what the test
# programs cost to build from scratch. Test files keep their helpers local
# (anonymous namespaces, static functions); those whose local names clash
# with a neighbour's are listed below and compiled alone.
set(KX_UNITY_ALONE
  KX.3D.OpenGL/Tests/KX3DPainterOGL_NSTest.cpp
  KX.3D.OpenGL/Tests/KXCachedRessourceManagerOGLTest.cpp
  KX.3D.OpenGL/Tests/KXRenderTargetOGLTest.cpp
  KX.3D.OpenGL/Tests/KXShadingProgramsTest.cpp
  KX.3D/Tests/KX3DViewpointTest.cpp
  KX.3D/Tests/KX3FormatTest.cpp
  KX.3D/Tests/KXForeignStreamersTest.cpp
  KX.3D/Tests/KXMeshReadersTest.cpp
  KX.3D/Tests/KXVRMLParserTest.cpp
  KX.3D/Tests/KXVRMLWriterTest.cpp
  KX.DataModel/Tests/KXDataModelTest.cpp
  KX.DataModel/Tests/KXModelRecordProbeTest.cpp
  KX.DataModel/Tests/KXModelXmlTest.cpp
  KX.GM.Geometry/Tests/KXGeomBSplineQueryTest.cpp
  KX.GM.Geometry/Tests/KXGeomBSplineSurfProbeTest.cpp
  KX.GM.Geometry/Tests/KXGeomBSplineSurfTessellationTest.cpp
  KX.GM.Geometry/Tests/KXGeomBSplineSurfTest.cpp
  KX.GM.Geometry/Tests/KXGeomBSplineTest.cpp
  KX.GM.Geometry/Tests/KXGeomProbeTest.cpp
  KX.GM.TopOperators/Tests/KXGMBooleanOpeProbeTest.cpp
  KX.GM.TopOperators/Tests/KXGMBooleanOpeTest.cpp
  KX.GM.Topology/Tests/KXTop1ProbeTest.cpp
  KX.GM.Topology/Tests/KXTop1SolidTest.cpp
  KX.GM.Topology/Tests/KXTop1WireTest.cpp
  KX.Math.Double/Tests/KXDVector2Test.cpp
  KX.Math.Double/Tests/KXDVector3Test.cpp
  KX.Math.Double/Tests/KXPathServicesTest.cpp
  KX.Math/Tests/KXVector2Test.cpp
  KX.Modelling/Tests/KXSetsAndOptionsTest.cpp
  KX.Modelling/Tests/KXModelObjectCopyTest.cpp
  KX.Modelling/Tests/KXValueTest.cpp
  KX.System.Crypto/Tests/KXCryptoSHA256Test.cpp
  KX.System.IO/Tests/KXStreamBufferRscTest.cpp
  KX.System.IO/Tests/KXStreamBufferTest.cpp
  KX.System.IO/Tests/KXStreamCompressorTest.cpp
  KX.System.IO/Tests/KXStreamConsoleTest.cpp
  KX.System.IO/Tests/KXStreamHttpTest.cpp
  KX.System.IO/Tests/KXStreamReaderTest.cpp
  KX.System.IO/Tests/KXStreamTest.cpp
  KX.System.IO/Tests/KXStreamWriterTest.cpp
  KX.System.IO/Tests/KXXmlStreamWriterTest.cpp
  KX.System.OS/Tests/KXSystemUpdateTest.cpp
  KX.UI.Graphics/Tests/KXUIImageDataTest.cpp
)

function(kx_unity_tests target)
  if(NOT KX_UNITY_TESTS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(f ${KX_UNITY_ALONE})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
