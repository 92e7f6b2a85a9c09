#pragma once

// Block files (Block::Save, Block::Load): a 32-byte little-endian header followed by the values as
// IEEE 754 doubles, value 0 first.
//
//   offset 0   4 bytes  "BLOW", no terminator
//          4   int32    number of values
//          8   int32    header length: the offset of value 0 (32 when written here)
//         12   double   abscissa of value 0
//         20   double   abscissa step
//         28   byte     domain (0 dmReal, 1 dmComp, 2 dmPower)
//         29   byte     reserved attribute
//         30   2 bytes  zero, ignored when read
//
// A file that ends before the values it announces loads with zeros in place of the missing ones, but only
// up to this many zeros: a header announcing far more values than the file holds fails to load instead
// of claiming memory for values that are not there (on Linux a huge allocation succeeds and fails later).
constexpr int kBlockFileMaxZeroFill = 1 << 20;
