#pragma once

// How the rhythm pass treats the channels of a sound with more than one.
enum class ChannelLink {
  All,   // one rhythm for every channel: one in-order part over the channels' sum
  Each,  // a pass per channel in turn, each with its own draws
};
