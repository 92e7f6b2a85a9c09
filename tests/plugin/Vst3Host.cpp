/*
 * Plays the VST3 host for the tests: it loads a module, creates its processor, feeds it blocks
 * with parameter changes and carries its state in strings. The constructor goes as far as setup
 * and bus activation, after which SetActive has to start the processor before Process is called.
 * The host's side of each interface is a static table of functions, and the objects handed to the
 * plugin begin with a pointer to theirs. Failures while loading, setting up or processing leave a
 * text in m_sError.
 */
#include "tests/plugin/Vst3Host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "plugin/PluginParameters.h"
#include "travesty/bstream.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"

namespace {

v3_result V3_API NoInterface(void*, const v3_tuid, void** obj) {
  *obj = nullptr;
  return V3_NO_INTERFACE;
}
// The objects using this are globals or locals of a single call, so the count is constant and
// frees nothing.
uint32_t V3_API OneRef(void*) { return 1; }

// One parameter's queue: a single point at the block's first frame; other points the host drops.
struct Queue {
  // Must stay the first member, since the plugin is given the Queue's address as a pointer to a
  // table pointer.
  v3_param_value_queue_cpp* pTable;
  v3_param_id id;
  double dValue;
};
v3_param_id V3_API QueueId(void* self) { return static_cast<Queue*>(self)->id; }
int32_t V3_API OnePoint(void*) { return 1; }
v3_result V3_API GetPoint(void* self, int32_t idx, int32_t* offset, double* value) {
  if (idx != 0) return V3_INVALID_ARG;
  *offset = 0;
  *value = static_cast<Queue*>(self)->dValue;
  return V3_OK;
}
v3_result V3_API AddPoint(void*, int32_t, double, int32_t* idx) {
  *idx = 0;
  return V3_OK;
}
v3_param_value_queue_cpp g_queueTable{{NoInterface, OneRef, OneRef}, {QueueId, OnePoint, GetPoint, AddPoint}};

// A stream over a string, for the component's state.
struct Stream {
  // The unknown's three functions come first and the stream's own follow, as the plugin expects to
  // find them by position.
  struct Table : v3_funknown {
    v3_bstream stream;
  }* pTable;
  std::string* pData;
  // Stays between 0 and the string's size: Read stops at the end, Write moves to it and Seek
  // clamps. Read's subtraction relies on this, as it would wrap around otherwise.
  std::size_t iAt = 0;
};
v3_result V3_API Read(void* self, void* buffer, int32_t nBytes, int32_t* pRead) {
  Stream& s = *static_cast<Stream*>(self);
  // A read beyond the end gives the bytes that are left, possibly none, and still returns V3_OK;
  // the caller learns the number from pRead.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(nBytes), s.pData->size() - s.iAt);
  std::memcpy(buffer, s.pData->data() + s.iAt, n);
  s.iAt += n;
  if (pRead) *pRead = static_cast<int32_t>(n);
  return V3_OK;
}
v3_result V3_API Write(void* self, void* buffer, int32_t nBytes, int32_t* pWritten) {
  Stream& s = *static_cast<Stream*>(self);
  // Bytes go to the end of the string wherever iAt stands, and iAt then follows.
  s.pData->append(static_cast<const char*>(buffer), static_cast<std::size_t>(nBytes));
  s.iAt = s.pData->size();
  if (pWritten) *pWritten = nBytes;
  return V3_OK;
}
v3_result V3_API Seek(void* self, int64_t pos, int32_t mode, int64_t* pResult) {
  Stream& s = *static_cast<Stream*>(self);
  // A mode that is neither SET nor CUR counts from the end. In a string of 10 bytes, -4 from the
  // end gives 6, and -20 is clamped to 0.
  const int64_t iBase = mode == V3_SEEK_SET ? 0 : mode == V3_SEEK_CUR ? static_cast<int64_t>(s.iAt)
                                                                      : static_cast<int64_t>(s.pData->size());
  s.iAt = static_cast<std::size_t>(std::clamp<int64_t>(iBase + pos, 0, static_cast<int64_t>(s.pData->size())));
  if (pResult) *pResult = static_cast<int64_t>(s.iAt);
  return V3_OK;
}
v3_result V3_API Tell(void* self, int64_t* pos) {
  *pos = static_cast<int64_t>(static_cast<Stream*>(self)->iAt);
  return V3_OK;
}
Stream::Table g_streamTable{{NoInterface, OneRef, OneRef}, {Read, Write, Seek, Tell}};

// The host's list of output parameter changes: it takes the points (DPF reports its latency there) and
// keeps none.
int32_t V3_API NoParams(void*) { return 0; }
v3_param_value_queue** V3_API NoQueue(void*, int32_t) { return nullptr; }
// Shared by all hosts, which works because AddPoint stores nothing in it.
Queue g_sink{&g_queueTable, 0, 0};
v3_param_value_queue** V3_API SinkQueue(void*, v3_param_id*, int32_t* idx) {
  *idx = 0;
  return reinterpret_cast<v3_param_value_queue**>(&g_sink);
}
v3_param_changes_cpp g_outTable{{NoInterface, OneRef, OneRef}, {NoParams, NoQueue, SinkQueue}};
struct {
  v3_param_changes_cpp* pTable;
} g_out{&g_outTable};

}  // namespace

// The block's input parameter changes.
struct Vst3Host::Changes {
  // First for the same reason as in Queue: Process passes the address of a Changes as the list
  // itself.
  v3_param_changes_cpp* pTable;
  std::vector<Queue> queues;
  static int32_t V3_API Count(void* self) { return static_cast<int32_t>(static_cast<Changes*>(self)->queues.size()); }
  static v3_param_value_queue** V3_API Data(void* self, int32_t idx) {
    // The pointer leads into the vector, so queues must not grow while the plugin holds it, and
    // idx must be below Count.
    return reinterpret_cast<v3_param_value_queue**>(&static_cast<Changes*>(self)->queues[static_cast<std::size_t>(idx)]);
  }
};

namespace {
// Defined here because it needs the static functions of Changes. With SinkQueue in the last slot,
// a queue the plugin adds leaves the input list as it was.
v3_param_changes_cpp g_inTable{{NoInterface, OneRef, OneRef}, {Vst3Host::Changes::Count, Vst3Host::Changes::Data, SinkQueue}};
}  // namespace

double Vst3Host::Normalised(unsigned iIndex, double dValue) {
  const PluginParameterInfo& p = kPluginParameters[iIndex];
  // Not clamped, so a value outside the parameter's range gives a result outside 0 to 1. In a
  // range of -24 to 24, -6 gives 18 / 48 = 0.375.
  return (dValue - p.fMin) / (static_cast<double>(p.fMax) - p.fMin);
}

// Takes a value to 0 to 1 and back into a float, whose last bits may differ from dValue. Values at
// or beyond an end of the range give exactly that end.
float Vst3Host::Received(unsigned iIndex, double dValue) {
  const PluginParameterInfo& p = kPluginParameters[iIndex];
  const double dNormalised = Normalised(iIndex, dValue);
  const float f = dNormalised <= 0 ? p.fMin : dNormalised >= 1 ? p.fMax
                                            : static_cast<float>(dNormalised * (p.fMax - p.fMin) + p.fMin);
  // The cast cuts towards zero, so half is added away from zero first: 2.4 becomes 2.9 and then 2,
  // and -2.5 becomes -3.
  return p.bInteger ? static_cast<float>(static_cast<int>(f + (f < 0 ? -0.5f : 0.5f))) : f;
}

Vst3Host::Vst3Host(const std::string& sPath, double dFs, int nMaxBlock) {
  m_pModule = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_pModule) {
    // Returning early leaves m_pProcessor unset, which the later calls test before using it.
    m_sError = dlerror();
    return;
  }
  const auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(m_pModule, "ModuleEntry"));
  const auto getFactory = reinterpret_cast<void* (*)()>(dlsym(m_pModule, "GetPluginFactory"));
  // The order of the conditions matters: the module is entered before its factory is fetched.
  if (!entry || !getFactory || !entry(m_pModule) || !(m_pFactory = getFactory())) {
    m_sError = "no module entry or factory";
    return;
  }
  auto** pFactory = static_cast<v3_plugin_factory**>(m_pFactory);
  v3_class_info info{};
  // The loop stops with info describing the first audio class, and create_instance takes its
  // class_id from there.
  for (int32_t i = 0; i < v3_cpp_obj(pFactory)->num_classes(pFactory); ++i)
    if (v3_cpp_obj(pFactory)->get_class_info(pFactory, i, &info) == V3_OK &&
        std::string(info.category) == "Audio Module Class")
      break;
  if (v3_cpp_obj(pFactory)->create_instance(pFactory, info.class_id, v3_component_iid,
                                            reinterpret_cast<void**>(&m_pComponent)) != V3_OK ||
      !m_pComponent || v3_cpp_obj_initialize(m_pComponent, nullptr) != V3_OK ||
      v3_cpp_obj_query_interface(m_pComponent, v3_audio_processor_iid, &m_pProcessor) != V3_OK) {
    m_sError = "no processor";
    return;
  }
  v3_edit_controller** pController = nullptr;
  if (v3_cpp_obj_query_interface(m_pComponent, v3_edit_controller_iid, &pController) == V3_OK && pController) {
    // Assumes that ids follow the list's order and that the plugin's own parameters are its last
    // ppCount entries. With 5 others ahead of them, parameter 0 has id 5.
    m_iFirstId = v3_cpp_obj(pController)->get_parameter_count(pController) - static_cast<int>(ppCount);
    v3_cpp_obj_unref(pController);
  }
  // nMaxBlock is the largest block the processor is told to expect, so Process should not be given
  // more frames.
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, nMaxBlock, dFs};
  if (v3_cpp_obj(m_pProcessor)->setup_processing(m_pProcessor, &setup) != V3_OK) m_sError = "setup failed";
  v3_cpp_obj(m_pComponent)->activate_bus(m_pComponent, V3_AUDIO, V3_INPUT, 0, true);
  v3_cpp_obj(m_pComponent)->activate_bus(m_pComponent, V3_AUDIO, V3_OUTPUT, 0, true);
}

Vst3Host::~Vst3Host() {
  // Deactivation needs both interfaces, so it comes before either is released. The module stays
  // loaded until the last unref, since that call runs its code.
  if (m_bActive) SetActive(false);
  if (m_pProcessor) v3_cpp_obj_unref(m_pProcessor);
  if (m_pComponent) {
    v3_cpp_obj_terminate(m_pComponent);
    v3_cpp_obj_unref(m_pComponent);
  }
  if (m_pFactory) v3_cpp_obj_unref(static_cast<v3_plugin_factory**>(m_pFactory));
  if (m_pModule) {
    const auto exit = reinterpret_cast<bool (*)()>(dlsym(m_pModule, "ModuleExit"));
    if (exit) exit();
    dlclose(m_pModule);
  }
}

bool Vst3Host::SetActive(bool bActive) {
  if (!m_pProcessor) return false;
  // Processing stops before deactivation and starts only after activation. m_bActive changes only
  // once set_active has succeeded, so the destructor knows whether there is something to undo.
  if (!bActive) v3_cpp_obj(m_pProcessor)->set_processing(m_pProcessor, false);
  if (v3_cpp_obj(m_pComponent)->set_active(m_pComponent, bActive) != V3_OK) return false;
  if (bActive) v3_cpp_obj(m_pProcessor)->set_processing(m_pProcessor, true);
  m_bActive = bActive;
  return true;
}

unsigned Vst3Host::Latency() { return m_pProcessor ? v3_cpp_obj(m_pProcessor)->get_latency_samples(m_pProcessor) : 0; }

bool Vst3Host::Process(const std::vector<float*>& in, const std::vector<float*>& out, int nFrames,
                       const std::vector<std::pair<unsigned, double>>& changes, v3_process_context* pContext) {
  if (!m_pProcessor) return false;
  // The list and its queues last only for this call, so the plugin has to read them before process
  // returns.
  Changes list{&g_inTable, {}};
  // Each change becomes a queue of its own, with the index moved by m_iFirstId to the plugin's id
  // and the value normalised.
  for (const auto& [i, dValue] : changes)
    list.queues.push_back({&g_queueTable, static_cast<v3_param_id>(m_iFirstId + static_cast<int>(i)), Normalised(i, dValue)});
  // Copies the channel pointers, not the samples, because the bus structures need arrays that
  // aren't const.
  std::vector<float*> pIn(in), pOut(out);
  v3_audio_bus_buffers inBus{}, outBus{};
  inBus.num_channels = static_cast<int32_t>(pIn.size());
  outBus.num_channels = static_cast<int32_t>(pOut.size());
  inBus.channel_buffers_32 = pIn.data();
  outBus.channel_buffers_32 = pOut.data();
  v3_process_data data{V3_REALTIME, V3_SAMPLE_32, nFrames, 1, 1, &inBus, &outBus,
                       reinterpret_cast<v3_param_changes**>(&list), reinterpret_cast<v3_param_changes**>(&g_out),
                       nullptr, nullptr, pContext};
  // Besides the false result, the failure stays readable in m_sError.
  if (v3_cpp_obj(m_pProcessor)->process(m_pProcessor, &data) != V3_OK) {
    m_sError = "process failed";
    return false;
  }
  return true;
}

bool Vst3Host::SaveState(std::string& sState) {
  // Write appends, so old contents would otherwise stay in front of the new state.
  sState.clear();
  Stream stream{&g_streamTable, &sState};
  return m_pComponent &&
         v3_cpp_obj(m_pComponent)->get_state(m_pComponent, reinterpret_cast<v3_bstream**>(&stream)) == V3_OK;
}

bool Vst3Host::LoadState(const std::string& sState) {
  // The stream needs a string it may write to, so it works on a copy and the caller's state stays
  // unchanged.
  std::string sData = sState;
  Stream stream{&g_streamTable, &sData};
  return m_pComponent &&
         v3_cpp_obj(m_pComponent)->set_state(m_pComponent, reinterpret_cast<v3_bstream**>(&stream)) == V3_OK;
}
