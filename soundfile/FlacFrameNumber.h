#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A FLAC frame of a fixed-block-size stream given a new frame number: the number in its header is written
// anew (its coding grows with the number), and the header's CRC-8 and the frame's closing CRC-16 are made
// again. The rest of the frame is unchanged, so a frame encoded alone can take its place in a whole stream.
namespace FlacFrameNumber {

// The frame p[0, n) with number iFrame appended to out; false (out unchanged) when p is no such frame.
bool AppendRenumbered(const std::uint8_t* p, std::size_t n, std::uint64_t iFrame, std::vector<std::uint8_t>& out);

// The checks a frame carries: CRC-8 (polynomial 0x07) of its header and CRC-16 (0x8005) of it all, from 0.
std::uint8_t Crc8(const std::uint8_t* p, std::size_t n);
std::uint16_t Crc16(const std::uint8_t* p, std::size_t n, std::uint16_t uFrom = 0);

}  // namespace FlacFrameNumber
