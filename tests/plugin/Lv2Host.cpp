/*
 * Runs one LV2 plugin instance in the test's own thread, with lilv finding, instantiating and
 * connecting it. The constructor looks the plugin up, passes it the features and ties its control
 * and atom ports to buffers inside Impl; audio ports are only noted there and connected by Run.
 * Values set between blocks wait in those buffers or as pending messages, and Run forges the
 * messages, runs the block and then does the work it scheduled. The lilv world and the URID table
 * are shared by all hosts, so a state saved from one instance can be read by another. Activate has
 * to come before the first Run, as LV2 requires.
 */
#include "tests/plugin/Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Serves both as the size of each atom buffer and as the capacity told to the forge and to the
// plugin's output port.
constexpr std::size_t kAtomBytes = 8192;

// One world for every host in the test program, LV2's own vocabularies and each bundle loaded once.
LilvWorld* World(const std::string& sBundle) {
  // The world lives until the program ends, so plugin pointers taken from it outlast each host.
  static LilvWorld* pWorld = [] {
    LilvWorld* p = lilv_world_new();
    lilv_world_load_all(p);
    return p;
  }();
  static std::vector<std::string> loaded;
  if (std::find(loaded.begin(), loaded.end(), sBundle) == loaded.end()) {
    // A bundle's URI has to end in a slash, so "/a/b.lv2" is loaded as "/a/b.lv2/".
    LilvNode* pBundle = lilv_new_file_uri(pWorld, nullptr, (sBundle + "/").c_str());
    lilv_world_load_bundle(pWorld, pBundle);
    lilv_node_free(pBundle);
    loaded.push_back(sBundle);
  }
  return pWorld;
}

// Entries are only added, so a URID keeps its meaning for the whole run, across hosts and saved
// states.
std::map<std::string, LV2_URID>& Urids() {
  static std::map<std::string, LV2_URID> urids;
  return urids;
}

}  // namespace

// The features and options hold addresses of this object's own members, so it must not move once
// built. Lv2Host keeps it on the heap and can't be copied.
struct Lv2Host::Impl {
  LilvWorld* pWorld = nullptr;
  const LilvPlugin* pPlugin = nullptr;
  LilvInstance* pInstance = nullptr;
  LV2_URID_Map map{this, Map};
  LV2_Worker_Schedule schedule{this, Schedule};
  std::vector<std::vector<char>> work;  // what run() scheduled
  int nMaxBlock = 0;
  float fFs = 0;
  std::vector<LV2_Options_Option> options;
  LV2_Feature mapFeature{LV2_URID__map, &map}, scheduleFeature{LV2_WORKER__schedule, &schedule},
      optionsFeature{LV2_OPTIONS__options, nullptr};
  std::map<std::string, float> controls;  // by symbol; the ports point here
  std::map<std::string, uint32_t> indices;
  std::vector<uint32_t> audioIn, audioOut;
  // Indexed by port number, with unused slots for ports that aren't controls. The plugin holds
  // pointers to the elements, so the vector must not be resized after the ports are connected.
  std::vector<float> controlValues;
  // Atoms are read in place as 64-bit aligned structures, hence the alignment.
  alignas(8) char atomIn[kAtomBytes] = {};
  alignas(8) char atomOut[kAtomBytes] = {};
  std::string sPathProperty, sPath;
  bool bPosition = false;
  Position position;

  static LV2_URID Map(LV2_URID_Map_Handle, const char* uri) {
    auto& urids = Urids();
    // Numbering starts at 1 because LV2 reserves 0 for "no URID". A known URI keeps its number,
    // since emplace leaves an existing entry alone.
    const auto [it, bNew] = urids.emplace(uri, static_cast<LV2_URID>(urids.size() + 1));
    return it->second;
  }
  static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
    const char* p = static_cast<const char*>(data);
    // The bytes are copied because the plugin's data need only last for this call, while the work
    // waits until run() has returned.
    static_cast<Impl*>(h)->work.emplace_back(p, p + size);
    return LV2_WORKER_SUCCESS;
  }
  // Responses are accepted and dropped; the plugin's work_response is not called.
  static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }
};

// A failure sets m_sError and leaves pInstance null, after which Activate and Deactivate do
// nothing and Run returns false.
Lv2Host::Lv2Host(const std::string& sBundle, const std::string& sUri, double dFs, int nMaxBlock)
    : m_p(std::make_unique<Impl>()) {
  Impl& h = *m_p;
  h.nMaxBlock = nMaxBlock;
  h.fFs = static_cast<float>(dFs);
  h.pWorld = World(sBundle);
  LilvNode* pUri = lilv_new_uri(h.pWorld, sUri.c_str());
  h.pPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(h.pWorld), pUri);
  lilv_node_free(pUri);
  if (!h.pPlugin) {
    m_sError = "no plugin " + sUri + " in " + sBundle;
    return;
  }
  const LV2_URID uInt = Impl::Map(&h, LV2_ATOM__Int);
  // The options point at nMaxBlock in Impl, so the value stays readable while the instance lives.
  // The zeroed entry ends the list.
  h.options = {{LV2_OPTIONS_INSTANCE, 0, Impl::Map(&h, LV2_BUF_SIZE__maxBlockLength), sizeof(int), uInt, &h.nMaxBlock},
               {LV2_OPTIONS_INSTANCE, 0, Impl::Map(&h, LV2_BUF_SIZE__nominalBlockLength), sizeof(int), uInt,
                &h.nMaxBlock},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  // Taken only after the list is filled, since the assignment allocates the storage.
  h.optionsFeature.data = h.options.data();
  const LV2_Feature* features[] = {&h.mapFeature, &h.scheduleFeature, &h.optionsFeature, nullptr};
  h.pInstance = lilv_plugin_instantiate(h.pPlugin, dFs, features);
  if (!h.pInstance) {
    m_sError = "instantiate failed";
    return;
  }
  LilvNode* pAudio = lilv_new_uri(h.pWorld, LILV_URI_AUDIO_PORT);
  LilvNode* pControl = lilv_new_uri(h.pWorld, LILV_URI_CONTROL_PORT);
  LilvNode* pAtom = lilv_new_uri(h.pWorld, LILV_URI_ATOM_PORT);
  LilvNode* pInput = lilv_new_uri(h.pWorld, LILV_URI_INPUT_PORT);
  const uint32_t nPorts = lilv_plugin_get_num_ports(h.pPlugin);
  h.controlValues.assign(nPorts, 0.0f);
  for (uint32_t i = 0; i < nPorts; ++i) {
    const LilvPort* pPort = lilv_plugin_get_port_by_index(h.pPlugin, i);
    const bool bInput = lilv_port_is_a(h.pPlugin, pPort, pInput);
    if (lilv_port_is_a(h.pPlugin, pPort, pAudio)) {
      (bInput ? h.audioIn : h.audioOut).push_back(i);
    } else if (lilv_port_is_a(h.pPlugin, pPort, pControl)) {
      // Control inputs and outputs share this index, which lets Output read the latency the same
      // way SetControl finds an input.
      const std::string sSymbol = lilv_node_as_string(lilv_port_get_symbol(h.pPlugin, pPort));
      LilvNode* pDefault = nullptr;
      lilv_port_get_range(h.pPlugin, pPort, &pDefault, nullptr, nullptr);
      h.controlValues[i] = pDefault ? lilv_node_as_float(pDefault) : 0.0f;
      lilv_node_free(pDefault);
      h.indices[sSymbol] = i;
      lilv_instance_connect_port(h.pInstance, i, &h.controlValues[i]);
    } else if (lilv_port_is_a(h.pPlugin, pPort, pAtom)) {
      lilv_instance_connect_port(h.pInstance, i, bInput ? h.atomIn : h.atomOut);
    } else {
      lilv_instance_connect_port(h.pInstance, i, nullptr);
    }
  }
  for (LilvNode* p : {pAudio, pControl, pAtom, pInput}) lilv_node_free(p);
}

Lv2Host::~Lv2Host() {
  // Runs before m_p is destroyed, so the instance goes while its buffers and features still exist.
  if (m_p->pInstance) lilv_instance_free(m_p->pInstance);
}

// The plugin sees the value at its next run, through the connected port. It is stored without
// clamping to the port's range, and an unknown symbol gives false.
bool Lv2Host::SetControl(const std::string& sSymbol, float fValue) {
  const auto it = m_p->indices.find(sSymbol);
  if (it == m_p->indices.end()) return false;
  m_p->controlValues[it->second] = fValue;
  return true;
}

float Lv2Host::Output(const std::string& sSymbol) const {
  const auto it = m_p->indices.find(sSymbol);
  return it == m_p->indices.end() ? -1.0f : m_p->controlValues[it->second];
}

// Only one path is held: a second call before the next Run replaces the first, and an empty path
// sends nothing.
void Lv2Host::SetPath(const std::string& sPropertyUri, const std::string& sPath) {
  m_p->sPathProperty = sPropertyUri;
  m_p->sPath = sPath;
}

void Lv2Host::SetPosition(const Position& position) {
  m_p->position = position;
  m_p->bPosition = true;
}

void Lv2Host::Activate() {
  if (m_p->pInstance) lilv_instance_activate(m_p->pInstance);
}

void Lv2Host::Deactivate() {
  if (m_p->pInstance) lilv_instance_deactivate(m_p->pInstance);
}

// Returns false without running if there is no instance or the channel counts differ from the
// plugin's ports. Failed work stays in m_sError, so later calls also return false although their
// blocks are processed.
bool Lv2Host::Run(const std::vector<const float*>& in, const std::vector<float*>& out, int nFrames) {
  Impl& h = *m_p;
  if (!h.pInstance || in.size() != h.audioIn.size() || out.size() != h.audioOut.size()) return false;
  for (std::size_t i = 0; i < in.size(); ++i)
    lilv_instance_connect_port(h.pInstance, h.audioIn[i], const_cast<float*>(in[i]));
  for (std::size_t i = 0; i < out.size(); ++i) lilv_instance_connect_port(h.pInstance, h.audioOut[i], out[i]);

  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, &h.map);
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(h.atomIn), kAtomBytes);
  LV2_Atom_Forge_Frame sequence;
  // Begun anew each block, so old messages vanish and a block without any still gets a valid,
  // empty sequence.
  lv2_atom_forge_sequence_head(&forge, &sequence, 0);
  if (!h.sPath.empty()) {
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, Impl::Map(&h, LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, Impl::Map(&h, LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, Impl::Map(&h, h.sPathProperty.c_str()));
    lv2_atom_forge_key(&forge, Impl::Map(&h, LV2_PATCH__value));
    lv2_atom_forge_path(&forge, h.sPath.c_str(), static_cast<uint32_t>(h.sPath.size()));
    lv2_atom_forge_pop(&forge, &object);
    // Cleared once forged, so the path goes out with one block only.
    h.sPath.clear();
  }
  if (h.bPosition) {
    const Position& p = h.position;
    const auto key = [&](const char* pszUri) { lv2_atom_forge_key(&forge, Impl::Map(&h, pszUri)); };
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, Impl::Map(&h, LV2_TIME__Position));
    key(LV2_TIME__speed);
    lv2_atom_forge_float(&forge, p.fSpeed);
    key(LV2_TIME__beatsPerMinute);
    lv2_atom_forge_float(&forge, p.fBpm);
    key(LV2_TIME__bar);
    lv2_atom_forge_long(&forge, p.nBar);
    key(LV2_TIME__barBeat);
    lv2_atom_forge_float(&forge, p.fBarBeat);
    key(LV2_TIME__beatsPerBar);
    lv2_atom_forge_float(&forge, p.fBeatsPerBar);
    key(LV2_TIME__beatUnit);
    lv2_atom_forge_int(&forge, p.iBeatUnit);
    key(LV2_TIME__frame);
    lv2_atom_forge_long(&forge, p.nFrame);
    lv2_atom_forge_pop(&forge, &object);
    h.bPosition = false;
  }
  lv2_atom_forge_pop(&forge, &sequence);
  auto* pOut = reinterpret_cast<LV2_Atom_Sequence*>(h.atomOut);
  // The plugin overwrites this header with its own sequence, so the capacity is set again before
  // each run: 8192 bytes less the 8 of the header leaves 8184.
  pOut->atom.size = kAtomBytes - sizeof(LV2_Atom);
  pOut->atom.type = Impl::Map(&h, LV2_ATOM__Chunk);

  lilv_instance_run(h.pInstance, static_cast<uint32_t>(nFrames));

  // Work runs after the block, so what it changes can be heard in the next block at the earliest.
  const auto* pWorker =
      static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(h.pInstance, LV2_WORKER__interface));
  for (const std::vector<char>& w : h.work)
    if (!pWorker || pWorker->work(lilv_instance_get_handle(h.pInstance), Impl::Respond, nullptr,
                                  static_cast<uint32_t>(w.size()), w.data()) != LV2_WORKER_SUCCESS)
      m_sError = "the scheduled work failed";
  h.work.clear();
  return m_sError.empty();
}

namespace {

const void* PortValue(const char* pszSymbol, void* pUser, uint32_t* pSize, uint32_t* pType) {
  auto* pHost = static_cast<Lv2Host*>(pUser);
  // lilv reads the value through the returned pointer after this function has ended, so it can't
  // be an ordinary local. The next call on the same thread overwrites it.
  static thread_local float fValue;
  fValue = pHost->Output(pszSymbol);
  *pSize = sizeof fValue;
  *pType = Urids().emplace(LV2_ATOM__Float, static_cast<LV2_URID>(Urids().size() + 1)).first->second;
  return &fValue;
}

// Values of another size than a float are ignored; the type's URID isn't looked at.
void SetPortValue(const char* pszSymbol, void* pUser, const void* pValue, uint32_t size, uint32_t) {
  if (size == sizeof(float)) static_cast<Lv2Host*>(pUser)->SetControl(pszSymbol, *static_cast<const float*>(pValue));
}

}  // namespace

std::shared_ptr<void> Lv2Host::SaveState() {
  Impl& h = *m_p;
  const LV2_Feature* features[] = {&h.mapFeature, nullptr};
  LilvState* pState = lilv_state_new_from_instance(h.pPlugin, h.pInstance, &h.map, nullptr, nullptr, nullptr, nullptr,
                                                   PortValue, this, 0, features);
  // The deleter carries the lilv type, so the header can hand the state out as void without
  // including lilv.
  return std::shared_ptr<void>(pState, [](void* p) { lilv_state_free(static_cast<LilvState*>(p)); });
}

void Lv2Host::RestoreState(const std::shared_ptr<void>& state) {
  Impl& h = *m_p;
  const LV2_Feature* features[] = {&h.mapFeature, nullptr};
  // Control values come back through SetPortValue into controlValues, the rest through the
  // plugin's own state interface.
  lilv_state_restore(static_cast<const LilvState*>(state.get()), h.pInstance, SetPortValue, this, 0, features);
}
