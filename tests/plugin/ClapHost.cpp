/*
 * Loads one CLAP module and drives its plugin by hand through the C interface. The constructor
 * fills the host struct and then loads; the first failure text stays for good and makes
 * SetParameters and Activate return false. The calls are meant to run parameters, Activate,
 * blocks, Deactivate, since Process returns false until Activate has succeeded. Small callback
 * tables turn vectors and strings into the event lists and streams the plugin reads and writes,
 * with ctx carrying the container behind each.
 */
#include "tests/plugin/ClapHost.h"

#include <dlfcn.h>

#include <string>

namespace {

using EventList = std::vector<clap_event_param_value_t>;

uint32_t EventsSize(const clap_input_events_t* list) {
  return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->size());
}
// Hands out a pointer into the vector, so the vector must not change while the plugin holds the
// list.
const clap_event_header_t* EventsGet(const clap_input_events_t* list, uint32_t i) {
  return &(*static_cast<const EventList*>(list->ctx))[i].header;
}
// Drops the event but returns true, so the plugin doesn't take the list for full.
bool PushNothing(const clap_output_events_t*, const clap_event_header_t*) { return true; }
const clap_output_events_t kNoOutput{nullptr, PushNothing};

uint32_t NoEventsSize(const clap_input_events_t*) { return 0; }
const clap_event_header_t* NoEventsGet(const clap_input_events_t*, uint32_t) { return nullptr; }
const clap_input_events_t kNoInput{nullptr, NoEventsSize, NoEventsGet};

void Nothing(const clap_host_t*) {}
// A latency change notice is ignored, because Latency() asks the plugin afresh at each call.
const clap_host_latency_t kHostLatency{Nothing};

// The host offers what a plugin with latency needs: the latency extension.
const void* Extension(const clap_host_t*, const char* pszId) {
  return std::string(pszId) == CLAP_EXT_LATENCY ? &kHostLatency : nullptr;
}

}  // namespace

ClapHost::ClapHost(const std::string& sPath) {
  m_host.clap_version = CLAP_VERSION;
  m_host.host_data = this;
  m_host.name = "tamborel-test-host";
  m_host.vendor = "Tamborel";
  m_host.url = "";
  m_host.version = "1";
  m_host.get_extension = Extension;
  m_host.request_restart = Nothing;
  m_host.request_process = Nothing;
  m_host.request_callback = Nothing;
  m_events.reserve(64);
  // Comes last: the plugin is given &m_host during the load and may use its callbacks from then
  // on.
  Load(sPath);
}

void ClapHost::Load(const std::string& sPath) {
  // RTLD_NOW makes a missing symbol fail here, with its name in dlerror, rather than in the middle
  // of a block.
  m_pModule = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_pModule) return Fail(std::string("dlopen: ") + dlerror());
  m_pEntry = static_cast<const clap_plugin_entry_t*>(dlsym(m_pModule, "clap_entry"));
  if (!m_pEntry) return Fail("no clap_entry");
  if (!clap_version_is_compatible(m_pEntry->clap_version)) return Fail("incompatible CLAP version");
  if (!m_pEntry->init(sPath.c_str())) return Fail("clap_entry.init failed");
  const auto* pFactory = static_cast<const clap_plugin_factory_t*>(m_pEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!pFactory) return Fail("no plugin factory");
  if (pFactory->get_plugin_count(pFactory) != 1) return Fail("the factory should list one plugin");
  m_pDescriptor = pFactory->get_plugin_descriptor(pFactory, 0);
  if (!m_pDescriptor) return Fail("no descriptor");
  m_pPlugin = pFactory->create_plugin(pFactory, &m_host, m_pDescriptor->id);
  if (!m_pPlugin) return Fail("create_plugin failed");
  if (!m_pPlugin->init(m_pPlugin)) return Fail("plugin init failed");
  // Extensions are asked for only after init, as CLAP requires. Missing params or latency is an
  // error; missing state isn't, and just makes SaveState and LoadState return false.
  m_pParams = static_cast<const clap_plugin_params_t*>(m_pPlugin->get_extension(m_pPlugin, CLAP_EXT_PARAMS));
  m_pLatency = static_cast<const clap_plugin_latency_t*>(m_pPlugin->get_extension(m_pPlugin, CLAP_EXT_LATENCY));
  m_pState = static_cast<const clap_plugin_state_t*>(m_pPlugin->get_extension(m_pPlugin, CLAP_EXT_STATE));
  if (!m_pParams) Fail("no params extension");
  if (!m_pLatency) Fail("no latency extension");
}

// Undoes the load in reverse: the plugin must be stopped and inactive before destroy, and the
// module stays mapped until the last call into its code has returned.
ClapHost::~ClapHost() {
  if (m_pPlugin) {
    if (m_bProcessing) m_pPlugin->stop_processing(m_pPlugin);
    if (m_bActive) m_pPlugin->deactivate(m_pPlugin);
    m_pPlugin->destroy(m_pPlugin);
  }
  if (m_pEntry) m_pEntry->deinit();
  if (m_pModule) dlclose(m_pModule);
}

std::vector<std::string> ClapHost::ParameterNames() const {
  std::vector<std::string> names;
  if (!m_pParams) return names;
  for (uint32_t i = 0, n = m_pParams->count(m_pPlugin); i < n; ++i) {
    clap_param_info_t info{};
    if (m_pParams->get_info(m_pPlugin, i, &info)) names.emplace_back(info.name);
  }
  return names;
}

// Turns id and value pairs into events at frame 0, in the order given. Clearing keeps the vector's
// capacity, so m_events, reserved for 64, takes up to 64 changes without allocating.
static void ParameterEvents(const std::vector<std::pair<clap_id, double>>& values, EventList& list) {
  list.clear();
  for (const auto& [id, value] : values) {
    clap_event_param_value_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    // In CLAP, -1 is the wildcard: the value applies to the whole plugin, not to one note, port,
    // channel or key.
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    list.push_back(e);
  }
}

bool ClapHost::SetParameters(const std::vector<std::pair<clap_id, double>>& values) {
  if (!m_sError.empty()) return false;
  EventList list;
  ParameterEvents(values, list);
  const clap_input_events_t in{&list, EventsSize, EventsGet};
  m_pParams->flush(m_pPlugin, &in, &kNoOutput);
  for (const auto& [id, value] : values) {
    double dNow = 0;
    // Compared as floats, since a plugin may store floats: 0.1 kept as a float reads back as about
    // 0.100000001, which differs from the double 0.1 but is equal once both are narrowed.
    if (!m_pParams->get_value(m_pPlugin, id, &dNow) || static_cast<float>(dNow) != static_cast<float>(value)) {
      Fail("parameter " + std::to_string(id) + " did not take its value");
      return false;
    }
  }
  return true;
}

bool ClapHost::Activate(double dFs, int nMaxFrames) {
  if (!m_sError.empty()) return false;
  if (!m_pPlugin->activate(m_pPlugin, dFs, 1, static_cast<uint32_t>(nMaxFrames))) {
    Fail("activate failed");
    return false;
  }
  // Set before start_processing is tried, so if that fails the plugin is still deactivated later.
  m_bActive = true;
  if (!m_pPlugin->start_processing(m_pPlugin)) {
    Fail("start_processing failed");
    return false;
  }
  m_bProcessing = true;
  return true;
}

// Does nothing when inactive, as both flags are then false. The steady time isn't reset and runs
// on into the next activation.
void ClapHost::Deactivate() {
  if (m_bProcessing) m_pPlugin->stop_processing(m_pPlugin);
  if (m_bActive) m_pPlugin->deactivate(m_pPlugin);
  m_bProcessing = m_bActive = false;
}

unsigned ClapHost::Latency() const { return m_pLatency ? m_pLatency->get(m_pPlugin) : 0; }

bool ClapHost::Process(std::vector<float*>& in, std::vector<float*>& out, int nFrames) {
  return Process(in, out, nFrames, {}, nullptr);
}

bool ClapHost::Process(std::vector<float*>& in, std::vector<float*>& out, int nFrames,
                       const std::vector<std::pair<clap_id, double>>& changes,
                       const clap_event_transport_t* pTransport) {
  if (!m_bProcessing) return false;
  ParameterEvents(changes, m_events);
  const clap_input_events_t events{&m_events, EventsSize, EventsGet};
  clap_audio_buffer_t inBuffer{};
  inBuffer.data32 = in.data();
  inBuffer.channel_count = static_cast<uint32_t>(in.size());
  clap_audio_buffer_t outBuffer{};
  outBuffer.data32 = out.data();
  outBuffer.channel_count = static_cast<uint32_t>(out.size());
  clap_process_t process{};
  // The count of frames sent before this block: after blocks of 1 and 17 frames, the third gets
  // 18.
  process.steady_time = m_nSteadyTime;
  process.frames_count = static_cast<uint32_t>(nFrames);
  process.audio_inputs = &inBuffer;
  process.audio_outputs = &outBuffer;
  // One port each way, holding all the channels.
  process.audio_inputs_count = 1;
  process.audio_outputs_count = 1;
  process.in_events = changes.empty() ? &kNoInput : &events;
  process.transport = pTransport;
  process.out_events = &kNoOutput;
  m_nSteadyTime += nFrames;
  // Any status but CLAP_PROCESS_ERROR counts as success, including those that let the host put the
  // plugin to sleep.
  return m_pPlugin->process(m_pPlugin, &process) != CLAP_PROCESS_ERROR;
}

namespace {

// Takes all the bytes at once, zero bytes included, so the plugin may write in pieces of any size.
int64_t WriteTo(const clap_ostream_t* stream, const void* p, uint64_t n) {
  static_cast<std::string*>(stream->ctx)->append(static_cast<const char*>(p), n);
  return static_cast<int64_t>(n);
}

struct ReadState {
  const std::string* pText;
  std::size_t iAt;
};

// Gives at most what is left and moves on by that much; 0 marks the end. Ten bytes read four at a
// time come as 4, 4, 2, then 0.
int64_t ReadFrom(const clap_istream_t* stream, void* p, uint64_t n) {
  auto* pRead = static_cast<ReadState*>(stream->ctx);
  const std::size_t nLeft = pRead->pText->size() - pRead->iAt;
  const std::size_t nNow = n < nLeft ? n : nLeft;
  pRead->pText->copy(static_cast<char*>(p), nNow, pRead->iAt);
  pRead->iAt += nNow;
  return static_cast<int64_t>(nNow);
}

}  // namespace

bool ClapHost::SaveState(std::string& sState) {
  sState.clear();
  if (!m_pState) return false;
  const clap_ostream_t stream{&sState, WriteTo};
  return m_pState->save(m_pPlugin, &stream);
}

bool ClapHost::LoadState(const std::string& sState) {
  if (!m_pState) return false;
  // Lives on the stack with its position at 0, so each load reads the text from its start.
  ReadState read{&sState, 0};
  const clap_istream_t stream{&read, ReadFrom};
  return m_pState->load(m_pPlugin, &stream);
}
