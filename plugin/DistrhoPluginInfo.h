/*
 * Gives the framework its compile-time answers for one module: identity, channel counts and the
 * features the host may use. The channel count picks the name, URI and ids, so the mono and stereo
 * modules share none of these.
 */
#pragma once

// DPF's description of the plugin. One source builds both forms: TAMBOREL_PLUGIN_CHANNELS (1 or 2) is
// set per module by the build.
#ifndef TAMBOREL_PLUGIN_CHANNELS
#error TAMBOREL_PLUGIN_CHANNELS must be 1 or 2
#endif

#define DISTRHO_PLUGIN_BRAND "Tamborel"
#if TAMBOREL_PLUGIN_CHANNELS == 1
#define DISTRHO_PLUGIN_NAME "Tamborel Rhythm (mono)"
#define DISTRHO_PLUGIN_URI "urn:tamborel:rhythm-mono"
#define DISTRHO_PLUGIN_CLAP_ID "org.tamborel.rhythm-mono"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "tremolo", "mono"
#else
#define DISTRHO_PLUGIN_NAME "Tamborel Rhythm (stereo)"
#define DISTRHO_PLUGIN_URI "urn:tamborel:rhythm-stereo"
#define DISTRHO_PLUGIN_CLAP_ID "org.tamborel.rhythm-stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "tremolo", "stereo"
#endif
#define DISTRHO_PLUGIN_BRAND_ID Tmbr
#if TAMBOREL_PLUGIN_CHANNELS == 1
// getUniqueId in the plugin class spells the same four characters, so the two must change
// together.
#define DISTRHO_PLUGIN_UNIQUE_ID TmbM
#else
#define DISTRHO_PLUGIN_UNIQUE_ID TmbS
#endif

// The plugin class passes the input count on as the engine's channel count, and RhythmEngine has
// buffers for two channels at most.
#define DISTRHO_PLUGIN_NUM_INPUTS TAMBOREL_PLUGIN_CHANNELS
#define DISTRHO_PLUGIN_NUM_OUTPUTS TAMBOREL_PLUGIN_CHANNELS
#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_WANT_LATENCY 1
#define DISTRHO_PLUGIN_WANT_PROGRAMS 0
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1
#define DISTRHO_PLUGIN_WANT_TIMEPOS 1
#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:ModulatorPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Modulation"
