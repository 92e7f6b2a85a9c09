// The VST3 modules, as far as a test can reach without a VST3 host: the module's entry points and the
// factory, which must list the plugin under its name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "travesty/factory.h"

namespace {

// The factory's table of functions, the unknown's three first (as every VST3 interface).
struct FactoryTable {
  v3_result (V3_API* query_interface)(void* self, const v3_tuid iid, void** obj);
  uint32_t (V3_API* ref)(void* self);
  uint32_t (V3_API* unref)(void* self);
  v3_result (V3_API* get_factory_info)(void* self, v3_factory_info* info);
  int32_t (V3_API* num_classes)(void* self);
  v3_result (V3_API* get_class_info)(void* self, int32_t idx, v3_class_info* info);
};

TEST(Vst3Factory, TheModuleExportsAFactoryListingThePlugin) {
  for (const char* pszForm : {"mono", "stereo"}) {
    const std::string sPath = std::string(TAMBOREL_VST3_DIR) + "/tamborel-" + pszForm + ".vst3/Contents/" +
                              TAMBOREL_VST3_ARCH + "-linux/tamborel-" + pszForm + ".so";
    void* pModule = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pModule, nullptr) << dlerror();
    using EntryFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = void* (*)();
    const auto entry = reinterpret_cast<EntryFn>(dlsym(pModule, "ModuleEntry"));
    const auto exit = reinterpret_cast<ExitFn>(dlsym(pModule, "ModuleExit"));
    const auto getFactory = reinterpret_cast<FactoryFn>(dlsym(pModule, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && getFactory);
    ASSERT_TRUE(entry(pModule));

    void* pFactory = getFactory();
    ASSERT_NE(pFactory, nullptr);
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
      if (std::string(classInfo.category) == "Audio Module Class")
        bFound = std::string(classInfo.name) == std::string("Tamborel Rhythm (") + pszForm + ")";
    }
    EXPECT_TRUE(bFound) << pszForm;
    pTable->unref(pFactory);
    EXPECT_TRUE(exit());
    dlclose(pModule);
  }
}

}  // namespace
