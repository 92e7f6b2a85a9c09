#pragma once

#include <cstdint>

// The one process-wide pseudo-random source shared by the generator and the rhythm pass: non-negative
// 31-bit integers, every draw reduced modulo 32763 (so 0..32762). Seeding is the caller's policy: the
// window reseeds from the clock where it is designed to, the command-line front end seeds once.
// Not thread-safe: draws happen in the sequential parts of the commands only (but see ThreadSource).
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

// While it lives, every call above made on this thread (Seed, Draw, DrawMany, Save, Restore) works on
// state instead of the process-wide source, which other threads may go on using meanwhile: a user that
// runs on threads of its own (a plugin instance) keeps its own sequence without locking. Nests; the
// state must outlive the scope. Takes no lock and allocates nothing.
class ThreadSource {
 public:
  explicit ThreadSource(State& state);
  ~ThreadSource();
  ThreadSource(const ThreadSource&) = delete;
  ThreadSource& operator=(const ThreadSource&) = delete;

 private:
  State* m_pOuter;
};

}  // namespace RandomSource
