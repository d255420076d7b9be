// The class-factory registries against a std::unordered_map from the name to
// the same creator, holding the same names, in the same run: a command made
// by name (a hit and a miss) and every model object made by name and deleted.
//
// No command class is built yet, so the bench registers the table's command
// names with a creator that makes nothing: the command timings are the
// lookups and the call alone.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "KXFactories.h"
#include "KXModelObject.h"

namespace {

char16_t const* const kCommands[] = {
    u"KXCmdUndo", u"KXCmdRedo", u"KXCmdConfiguration", u"KXCmdReframe", u"KXCmdScaling", u"KXCmdRayTrace",
    u"KXCmdTree", u"KXCmdFileOpen", u"KXCmdFileOpenCM", u"KXCmdFileNew", u"KXCmdFileSave", u"KXCmdFileSaveAs",
    u"KXCmdFileSaveCM", u"KXCmdFileExit", u"KXCmdClearSelection", u"KXCmdExtractFace", u"KXCmdFreeMove",
    u"KXCmdConstrainedMove", u"KXCmdAnimate", u"KXCmdCreateEnv", u"KXCmdMaterialColors", u"KXCmdMaterialTextures",
    u"KXCmdMaterialClipboard", u"KXCmdMaterialCopy", u"KXCmdMaterialPaste", u"KXCmdMaterialDuplicate",
    u"KXCmdNavParams", u"KXCmdNavCameras", u"KXCmdNavCutPlanes", u"KXCmdRuntimeAnalysis", u"KXCmdInsert",
    u"KXCmdSimplify", u"KXCmdSpecTree", u"KXCmdBOTest", u"KXCmdCellBuilder", u"KXCmdNavigator", u"KXCmdRoom",
    u"KXCmdRoomType", u"KXCmdRoomTheme", u"KXCmdRoomPlanning", u"KXCmdCreateApartment", u"KXCmdInvertFace",
    u"KXCmdDoPropagateCM", u"KXCmdKitchenTheme", u"KXCmdCreateEnvFromEye", u"KXCmdScrathUV", u"KXCmdNextCam",
    u"KXCmdPreviousCam", u"KXCmdDelete", u"KXCmdOpenInNewWindow", u"KXCmdReplaceFurniture", u"KXCmdReplaceFurniture1",
    u"KXCmdBrowser3D", u"KXCmdKitchenWizardDorve", u"KXCmdKitchenWizardMUV", u"KXCmdKitchenWizardNilbe",
    u"KXCmdProductFacingWizardTGW", u"KXCmdBugReport", u"KXCmdHelp", u"KXCmdRoofGenerator", u"KXCmdRequestTour",
    u"KXCmdGuideTour", u"KXCmdStairTheme", u"KXCmdFileSetCleaner", u"KXCmdObjectSet", u"KXCmd3DTour",
    u"KXCmdCreateVisit", u"KXCmdSketchSymetry", u"KXCmdCatalogMgt", u"KXCmdKitchenCatalogMgt",
    u"KXCmdEquipmentCatalogMgt", u"KXCmdGenerateStorageSpaceCatalog", u"KXCmdCreateAnimation", u"KXCmdFullScreen",
    u"KXCmdFloorPlan", u"KXCmdSVGImport", u"KXCmdKitchenElementInsert", u"KXCmdLightsShadow", u"KXCmdLightsRadiosity",
    u"KXCmdLogin", u"KXCmdElecSystemInsert", u"KXCmdCreateBehavior", u"KXCmdEditWall", u"KXCmdCreateWall",
    u"KXCmdCreateInvisibleWall", u"KXCmdCreateTerrace", u"KXCmdLevel", u"KXCmdDoor", u"KXCmdSlidingDoor",
    u"KXCmdTerrace1", u"KXCmdWindow", u"KXCmdStair", u"KXCmdStairHelical", u"KXCmdStairWinding",
    u"KXCmdStairStraight", u"KXCmdCreateMasterSketch", u"KXCmdRectangleWall", u"KXCmdBay", u"KXCmdLightsEdit",
    u"KXCmdDrawing", u"KXCmdBuildingImport", u"KXCmdMeshElevation", u"KXCmdDevStage", u"KXCmdCreateDressing",
    u"KXCmdDuplicateLevel", u"KXCmdDeleteLevel", u"KXCmdPlay", u"KXCmdEdit", u"KXCmdWelcome",
    u"KXCmdSolidSurfaceSwap", u"KXCmdDecorate", u"KXCmdReplace", u"KXCmdClose", u"KXCmdFileOrganizer",
    u"KXCmdFullDownload", u"KXCmd3DBuildingModify", u"KXCmdAnnotate", u"KXCmdWelcomeDorve",
    u"KXCmdApartConfigQuennard", u"KXCmdApartConfigDorve", u"KXCmdApartConfigDorveEmpty",
    u"KXCmdApartConfigQuennardSA", u"KXCmdWelcomeQuivane", u"KXCmdApartConfigQuivane",
    u"KXCmdApartConfigQuivaneEmpty", u"KXCmdWelcomeRutabo", u"KXCmdApartConfigRutabo", u"KXCmdApartConfigRutaboEmpty",
    u"KXCmdTextureEditor", u"KXCmdRenderEngine", u"KXCmdShowFrame", u"KXCmdSysInfo", u"KXCmdGenericComponent",
    u"KXCmdKitchenAdvanced", u"KXCmdSwitchGeoModeller", u"KXCmdCrash", u"KXCmdOstrevine", u"KXCmdPrint",
    u"KXCmdRayTraceScripted", u"KXCmdScriptReload", u"KXCmdDrawCounterTop", u"KXCmdStreamFilter", u"KXCmdOptions",
    u"KXCmdAuthenticateMUV", u"KXCmdDumpUI", u"KXCmdMaterialPublishAll", u"KXCmdRoomSurface", u"KXCmdFreeNav",
    u"KXCmdMasterModeNilbe", u"KXCmdLinkEdit", u"KXCmdPackTextures", u"KXCmdWUIRecord", u"KXCmdGraphSketch2D",
    u"KXCmdCreateShadow", u"KXCmdSceneAnalyzer", u"KXCmdStorageSpace", u"KXCmdStorageSpaceCell",
    u"KXCmdStereoDisplay", u"KXCmdGMFactory_Test", u"KXCmdAReality", u"KXCmdJavascriptDebuggerServer",
    u"KXCmdCreateGeometry", u"KXCmdDecorationAddZone", u"KXCmd2DView", u"KXCmdDecorationLayout"};

KXUICommand* MakeNothing() { return nullptr; }

int RegisterCommands() {
  for (char16_t const* name : kCommands) (void)KXRegisterUICommand(KXString(name), &MakeNothing);
  return 0;
}
int const kCommandsRegistered = RegisterCommands();

std::unordered_map<std::u16string, KXUICommandCreate> const& CommandMap() {
  static auto const* map = [] {
    auto* m = new std::unordered_map<std::u16string, KXUICommandCreate>;
    for (char16_t const* name : kCommands) (*m)[name] = &MakeNothing;
    return m;
  }();
  return *map;
}

void Command(benchmark::State& state, char16_t const* name) {
  (void)kCommandsRegistered;
  KXString const key(name);
  for (auto _ : state) benchmark::DoNotOptimize(KXUICommandFactory(key));
}

void CommandPeer(benchmark::State& state, char16_t const* name) {
  std::unordered_map<std::u16string, KXUICommandCreate> const& map = CommandMap();
  std::u16string const key(name);
  for (auto _ : state) {
    auto found = map.find(key);
    benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second());
  }
}

BENCHMARK_CAPTURE(Command, Hit, u"KXCmdUndo");
BENCHMARK_CAPTURE(CommandPeer, Hit, u"KXCmdUndo");
BENCHMARK_CAPTURE(Command, Miss, u"KXCmdNoSuchCommand");
BENCHMARK_CAPTURE(CommandPeer, Miss, u"KXCmdNoSuchCommand");

// The model-object registry's own table names that are built, with their
// creators, for the peer.
struct Specifications {
  std::vector<KXString> names;
  std::unordered_map<std::u16string, KXSpecificationCreate> map;
  std::vector<std::u16string> keys;
};

Specifications const& TheSpecifications() {
  static auto const* s = [] {
    auto* out = new Specifications;
    KXTDictionary<KXString, KXSpecificationCreate>& table = GetFactoriesKXSpecification();
    // The table's names come first; the bench takes the first 206.
    for (KXInteger i = 0; i < table.GetCount() && i < 206; ++i) {
      out->names.push_back(table.KeyAt(i));
      out->keys.emplace_back(table.KeyAt(i).Get());
      out->map[out->keys.back()] = table.ValueAt(i);
    }
    return out;
  }();
  return *s;
}

void Specification(benchmark::State& state) {
  Specifications const& s = TheSpecifications();
  for (auto _ : state)
    for (KXString const& name : s.names) delete KXSpecificationFactory(name);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.names.size()));
}

void SpecificationPeer(benchmark::State& state) {
  Specifications const& s = TheSpecifications();
  for (auto _ : state)
    for (std::u16string const& key : s.keys) {
      auto found = s.map.find(key);
      delete (found == s.map.end() ? nullptr : found->second());
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.keys.size()));
}

BENCHMARK(Specification);
BENCHMARK(SpecificationPeer);

}  // namespace
