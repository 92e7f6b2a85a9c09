#pragma once

#include <cstdint>

// The one process-wide pseudo-random source shared by the generator and the rhythm pass: non-negative
// 31-bit integers, every draw reduced modulo 32763 (so 0..32762). Seeding is the caller's policy: the
// window reseeds from the clock where it is designed to, the command-line front end seeds once.
// Not thread-safe: draws happen in the sequential parts of the commands only.
namespace RandomSource {

void Seed(std::uint32_t uSeed);
void SeedFromClock();  // the calendar time in whole seconds
int Draw();            // 0 .. 32762
// The next n draws as doubles, the values n calls of Draw give, in one batch.
void DrawMany(double* p, int n);

// The whole state of the source, to draw the same values again from where it was saved.
struct State {
  std::uint32_t uWords[624];
  int iNext;
};
State Save();
void Restore(const State& state);

}  // namespace RandomSource
