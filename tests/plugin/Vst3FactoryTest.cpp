// The VST3 modules, as far as a test can reach without a VST3 host: the module's entry points, the
// factory, which must list the plugin under its name, and the processor run at its default settings.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/factory.h"
#include "tests/plugin/StreamReference.h"

namespace {

// The factory's table of functions, the unknown's three first (as every VST3 interface).
struct FactoryTable {
  // Calls go through these pointers by position, so their order and signatures must match the
  // module's table; the names play no part at run time.
  v3_result (V3_API* query_interface)(void* self, const v3_tuid iid, void** obj);
  uint32_t (V3_API* ref)(void* self);
  uint32_t (V3_API* unref)(void* self);
  v3_result (V3_API* get_factory_info)(void* self, v3_factory_info* info);
  int32_t (V3_API* num_classes)(void* self);
  v3_result (V3_API* get_class_info)(void* self, int32_t idx, v3_class_info* info);
};

// The host's list of output parameter changes: it takes the points (DPF reports its latency there once)
// and keeps none.
v3_result V3_API NoInterface(void*, const v3_tuid, void** obj) {
  *obj = nullptr;
  // Each query gets the same refusal with a null object, so the plugin can't reach another
  // interface through these host objects.
  return V3_NO_INTERFACE;
}
// The objects are static, so ref and unref have nothing to count or free.
uint32_t V3_API OneRef(void*) { return 1; }
int32_t V3_API NoParams(void*) { return 0; }
v3_param_value_queue** V3_API NoQueue(void*, int32_t) { return nullptr; }
v3_param_id V3_API NoId(void*) { return 0; }
v3_result V3_API NoPoint(void*, int32_t, int32_t*, double*) { return V3_INVALID_ARG; }
// Reports success and a valid index, so the plugin sees its point accepted although the value is
// dropped.
v3_result V3_API TakePoint(void*, int32_t, double, int32_t* idx) {
  *idx = 0;
  return V3_OK;
}
// NoParams fills the slot of the point count here, so the queue reads as empty however many points
// TakePoint has accepted.
v3_param_value_queue_cpp g_queueTable{{NoInterface, OneRef, OneRef}, {NoId, NoParams, NoPoint, TakePoint}};
struct {
  // A VST3 object is seen through a pointer to its table pointer, so this member has to come first
  // for the address of g_queue to pass as a queue.
  v3_param_value_queue_cpp* pTable;
} g_queue{&g_queueTable};
// Hands out the one static queue for whichever parameter is asked for, since nothing in it depends
// on the id.
v3_param_value_queue** V3_API TakeQueue(void*, v3_param_id*, int32_t* idx) {
  *idx = 0;
  return reinterpret_cast<v3_param_value_queue**>(&g_queue);
}
// Read back, the list has no parameters; only adding to it yields a queue.
v3_param_changes_cpp g_noChangesTable{{NoInterface, OneRef, OneRef}, {NoParams, NoQueue, TakeQueue}};
struct {
  v3_param_changes_cpp* pTable;
} g_noChanges{&g_noChangesTable};

TEST(Vst3Factory, TheModuleExportsAFactoryListingThePlugin) {
  for (const char* pszForm : {"mono", "stereo"}) {
    // In the bundle's Linux layout the shared object sits under Contents, in a folder named for
    // the architecture, and has the bundle's own base name.
    const std::string sPath = std::string(TAMBOREL_VST3_DIR) + "/tamborel-" + pszForm + ".vst3/Contents/" +
                              TAMBOREL_VST3_ARCH + "-linux/tamborel-" + pszForm + ".so";
    // RTLD_NOW makes an unresolved symbol fail here instead of in a later call, and RTLD_LOCAL
    // keeps the symbols of the two forms apart.
    void* pModule = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pModule, nullptr) << dlerror();
    using EntryFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = void* (*)();
    const auto entry = reinterpret_cast<EntryFn>(dlsym(pModule, "ModuleEntry"));
    const auto exit = reinterpret_cast<ExitFn>(dlsym(pModule, "ModuleExit"));
    const auto getFactory = reinterpret_cast<FactoryFn>(dlsym(pModule, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && getFactory);
    // The module has to be entered, with its dlopen handle, before the factory is asked for.
    ASSERT_TRUE(entry(pModule));

    void* pFactory = getFactory();
    ASSERT_NE(pFactory, nullptr);
    // The object's first word points to its table. The calls below still pass pFactory itself as
    // self.
    const FactoryTable* pTable = *static_cast<FactoryTable**>(pFactory);
    v3_factory_info info{};
    EXPECT_EQ(pTable->get_factory_info(pFactory, &info), V3_OK);
    EXPECT_EQ(std::string(info.vendor), "Tamborel");
    // DPF lists the processor and its edit controller.
    const int32_t nClasses = pTable->num_classes(pFactory);
    bool bFound = false;
    for (int32_t i = 0; i < nClasses; ++i) {
      v3_class_info classInfo{};
      ASSERT_EQ(pTable->get_class_info(pFactory, i, &classInfo), V3_OK);
      // The category separates the processor from its edit controller, so only the processor's
      // name is compared.
      if (std::string(classInfo.category) == "Audio Module Class")
        bFound = std::string(classInfo.name) == std::string("Tamborel Rhythm (") + pszForm + ")";
    }
    EXPECT_TRUE(bFound) << pszForm;
    // The factory's code lives in the module, so it is released before ModuleExit, and the library
    // is unloaded last.
    pTable->unref(pFactory);
    EXPECT_TRUE(exit());
    dlclose(pModule);
  }
}

// The processor as a host drives it (setup, buses, active, processing), with no parameter changes: the
// defaults' stream after the latency it reports, in blocks of varying size.
TEST(Vst3Processor, ProcessesTheDefaultsStream) {
  using namespace streamreference;
  const std::string sPath = std::string(TAMBOREL_VST3_DIR) + "/tamborel-mono.vst3/Contents/" + TAMBOREL_VST3_ARCH +
                            "-linux/tamborel-mono.so";
  void* pModule = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(pModule, nullptr) << dlerror();
  const auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(pModule, "ModuleEntry"));
  const auto exit = reinterpret_cast<bool (*)()>(dlsym(pModule, "ModuleExit"));
  const auto getFactory = reinterpret_cast<void* (*)()>(dlsym(pModule, "GetPluginFactory"));
  ASSERT_TRUE(entry && exit && getFactory && entry(pModule));
  auto** pFactory = static_cast<v3_plugin_factory**>(getFactory());
  const FactoryTable* pTable = *reinterpret_cast<FactoryTable**>(pFactory);
  v3_class_info classInfo{};
  // Leaving the loop at the audio class keeps its class_id in classInfo for create_instance.
  for (int32_t i = 0; i < pTable->num_classes(pFactory); ++i) {
    ASSERT_EQ(pTable->get_class_info(pFactory, i, &classInfo), V3_OK);
    if (std::string(classInfo.category) == "Audio Module Class") break;
  }
  v3_component** pComponent = nullptr;
  ASSERT_EQ(v3_cpp_obj(pFactory)->create_instance(pFactory, classInfo.class_id, v3_component_iid,
                                                  reinterpret_cast<void**>(&pComponent)),
            V3_OK);
  ASSERT_NE(pComponent, nullptr);
  ASSERT_EQ(v3_cpp_obj_initialize(pComponent, nullptr), V3_OK);
  v3_audio_processor** pProcessor = nullptr;
  // The processor is a second interface of the component with a reference of its own, which the
  // end of the test releases separately.
  ASSERT_EQ(v3_cpp_obj_query_interface(pComponent, v3_audio_processor_iid, &pProcessor), V3_OK);
  // 1024 is the largest entry of blocks below, so no call exceeds what was announced. The setup
  // has to precede set_active.
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 1024, kFs};
  ASSERT_EQ(v3_cpp_obj(pProcessor)->setup_processing(pProcessor, &setup), V3_OK);
  v3_cpp_obj(pComponent)->activate_bus(pComponent, V3_AUDIO, V3_INPUT, 0, true);
  v3_cpp_obj(pComponent)->activate_bus(pComponent, V3_AUDIO, V3_OUTPUT, 0, true);
  ASSERT_EQ(v3_cpp_obj(pComponent)->set_active(pComponent, true), V3_OK);
  v3_cpp_obj(pProcessor)->set_processing(pProcessor, true);

  // The fill of -99 makes any frame that the plugin fails to write show up as a mismatch.
  std::vector<float> in = Input(1)[0], out(in.size(), -99.0f);
  const int blocks[] = {512, 3, 1024, 100};
  for (int i = 0, iBlock = 0; i < kFrames; ++iBlock) {
    // One round of sizes covers 1639 frames. After 14 rounds 1054 are left, so the last blocks are
    // 512, 3 and, cut down from 1024, 539.
    const int n = std::min(blocks[iBlock % 4], kFrames - i);
    float* pIn = in.data() + i;
    float* pOut = out.data() + i;
    v3_audio_bus_buffers inBus{}, outBus{};
    inBus.num_channels = outBus.num_channels = 1;
    inBus.channel_buffers_32 = &pIn;
    outBus.channel_buffers_32 = &pOut;
    // The input changes are null, which leaves the plugin at its defaults; the list that is passed
    // is the one for output changes. Event lists and context are null too.
    v3_process_data data{V3_REALTIME, V3_SAMPLE_32, n, 1, 1, &inBus, &outBus, nullptr,
                         reinterpret_cast<v3_param_changes**>(&g_noChanges), nullptr, nullptr, nullptr};
    ASSERT_EQ(v3_cpp_obj(pProcessor)->process(pProcessor, &data), V3_OK) << i;
    i += n;
  }

  // Read from the plugin's own table, so a changed default moves the expected values with it.
  StreamSettings defaults;
  defaults.iKind = static_cast<int>(kPluginParameters[ppKind].fDefault);
  defaults.fPeriod = kPluginParameters[ppPeriod].fDefault;
  defaults.fMaxDelayMs = kPluginParameters[ppMaxDelay].fDefault;
  defaults.fTimeDevPct = kPluginParameters[ppTimeDev].fDefault;
  defaults.fMagnDevPct = kPluginParameters[ppMagnDev].fDefault;
  defaults.fModFreq = kPluginParameters[ppModFreq].fDefault;
  defaults.fModBand = kPluginParameters[ppModBand].fDefault;
  defaults.fSeed = kPluginParameters[ppSeed].fDefault;
  defaults.fGainDb = kPluginParameters[ppGain].fDefault;
  defaults.iShape = static_cast<int>(kPluginParameters[ppShape].fDefault);
  int iLatency = 0, iFirst = -1;
  const auto expected = PluginOutput({in}, defaults, 0, iLatency)[0];
  EXPECT_EQ(v3_cpp_obj(pProcessor)->get_latency_samples(pProcessor), static_cast<uint32_t>(iLatency));
  EXPECT_GT(iLatency, 0);
  // The expected values already begin with the latency's zeros, so both sides are compared from
  // frame 0 with no offset.
  EXPECT_EQ(CountDiffering(out, expected, 0, kFrames, 0, iFirst), 0) << "first at " << iFirst;
  // Rules out a plain copy of the input, which the comparison above would accept if the reference
  // also left the signal unchanged.
  EXPECT_NE(out, in);

  // Undoes the setup in reverse: processing stops before deactivation, and the component is
  // terminated before its last reference goes. The factory, ModuleExit and dlclose follow, as the
  // calls before them run the module's code.
  v3_cpp_obj(pProcessor)->set_processing(pProcessor, false);
  v3_cpp_obj(pComponent)->set_active(pComponent, false);
  v3_cpp_obj_unref(pProcessor);
  v3_cpp_obj_terminate(pComponent);
  v3_cpp_obj_unref(pComponent);
  pTable->unref(pFactory);
  EXPECT_TRUE(exit());
  dlclose(pModule);
}

}  // namespace
