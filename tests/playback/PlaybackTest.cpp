// Plays generated sound through the window's own PlayBtnClick and the Qt sound device, on whatever
// sound server the environment names (run-playback-test starts a private one and records it).
//
//   playback_test play           the playing checks; exit status 0 when they hold
//   playback_test verify REC     REC (s16le mono 44100 Hz) must hold the first sound, sample for sample,
//                                and the looped one three times over without a gap
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include "app/TForm1.h"
#include "app/TamborelApplication.h"
#include "platform/qt/QtImage.h"
#include "platform/qt/QtWaveOut.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSamples = 66150;  // 1.5 s

constexpr int kLoopSamples = 11025;  // 0.25 s

// Noise no recording of silence or of another sound can match by chance.
std::vector<std::int16_t> Sound(std::uint32_t uSeed, int nSamples = kSamples) {
  std::vector<std::int16_t> v(nSamples);
  std::uint32_t x = uSeed;
  for (std::int16_t& s : v) {
    x = x * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(static_cast<int>(x >> 16) % 24001 - 12000);
    if (s == 0) s = 1;
  }
  return v;
}

// The window with a sound of its own, put where "&Load" would put it.
class PlaybackForm : public TForm1 {
 public:
  void SetSound(const std::vector<std::int16_t>& samples) {
    if (m_pSignal) m_pSignal->Stop();
    m_pSignal = std::make_unique<WaveSignal>(Image1->Canvas());
    m_pSignal->SetMonoFormat(kRate);
    m_pSignal->SetLength(static_cast<int>(samples.size()));
    std::memcpy(m_pSignal->GetData(0), samples.data(), samples.size() * 2);
  }
  QString Caption() const { return PlayBtn->text(); }
};

int g_iFailures = 0;
void Check(bool bOk, const char* pszWhat) {
  std::printf("%s: %s\n", bOk ? "ok  " : "FAIL", pszWhat);
  if (!bOk) ++g_iFailures;
}

void Run(int iMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < iMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int Play() {
  QtWaveOut device;
  SetWaveOut(&device);
  {
    PlaybackForm form;

    // To the end by itself, with the UI thread blocked for a second in the middle.
    form.SetSound(Sound(1));
    QElapsedTimer t;
    t.start();
    form.PlayBtnClick(form.PlayBtn);
    Check(form.Caption() == QStringLiteral("Sto&p"), "caption is \"Sto&p\" while playing");
    // The play position, as the line over the strip shows it, at every turn of the loop.
    std::vector<int> columns;
    auto runNoting = [&](int iMs) {
      QElapsedTimer run;
      run.start();
      while (run.elapsed() < iMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int x = form.Image1->PlayLineColumn();
        if (columns.empty() || x != columns.back()) columns.push_back(x);
      }
    };
    runNoting(400);
    const int iBeforeBlock = columns.empty() ? -1 : columns.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // a long command
    runNoting(60);
    const int iAfterBlock = columns.back();
    while (form.Caption() != QStringLiteral("&Play") && t.elapsed() < 10000) runNoting(1);
    const qint64 iBackMs = t.elapsed();
    std::printf("      play line columns:");
    for (int x : columns) std::printf(" %d", x);
    std::printf("\n");
    int iRises = 0;
    bool bMonotonic = true;
    for (std::size_t i = 1; i < columns.size(); ++i) {
      if (columns[i] < 0) break;
      iRises += columns[i] > columns[i - 1];
      bMonotonic = bMonotonic && columns[i] > columns[i - 1];
    }
    Check(iRises >= 10 && bMonotonic, "the play position advances while the sound plays");
    // 1 s of the 1.5 s went by while the window was blocked: the device played on, and the line says so.
    Check(iBeforeBlock >= 0 && iAfterBlock - iBeforeBlock >= 539 / 3, "the position is what the device has played");
    Check(form.Image1->PlayLineColumn() == -1, "the play position is gone after the end");
    std::printf("      caption back after %lld ms (sound lasts %d ms)\n", static_cast<long long>(iBackMs),
                kSamples * 1000 / kRate);
    Check(form.Caption() == QStringLiteral("&Play"), "caption goes back to \"&Play\" by itself");
    Check(iBackMs >= kSamples * 1000 / kRate, "not before the sound's duration");
    Check(form.Signal()->GetWaveOut() == nullptr, "the device is closed");

    // Looped: it plays on past its end, the line starts over with every pass, and unchecking the loop
    // lets the pass under way be the last.
    form.SetSound(Sound(3, kLoopSamples));
    form.LoopAction->setChecked(true);
    columns.clear();
    form.PlayBtnClick(form.PlayBtn);
    runNoting(1100);
    Check(form.Caption() == QStringLiteral("Sto&p"), "a loop plays on past the sound's end");
    int iStartsOver = 0;
    for (std::size_t i = 1; i < columns.size(); ++i) iStartsOver += columns[i] >= 0 && columns[i] < columns[i - 1] - 200;
    Check(iStartsOver >= 3, "the play line starts over with every pass");
    form.LoopAction->setChecked(false);
    t.restart();
    while (form.Caption() != QStringLiteral("&Play") && t.elapsed() < 3000) Run(5);
    Check(form.Caption() == QStringLiteral("&Play") && t.elapsed() <= kLoopSamples * 1000 / kRate + 500,
          "the pass under way is the last once the loop is off");

    // Stopped by the user: the reset's late notice leaves it idle.
    form.SetSound(Sound(2));
    form.PlayBtnClick(form.PlayBtn);
    Run(300);
    form.PlayBtnClick(form.PlayBtn);
    Check(form.Caption() == QStringLiteral("&Play"), "\"Sto&p\" stops at once");
    Check(form.Image1->PlayLineColumn() == -1, "the play position is gone at a stop");
    Run(500);
    Check(form.Caption() == QStringLiteral("&Play") && !form.Signal()->GetWaveOut(),
          "the late notice after a stop leaves it idle");

    // Played again at once after a stop: the old play's notice does not stop the new one.
    form.PlayBtnClick(form.PlayBtn);
    Run(200);
    form.PlayBtnClick(form.PlayBtn);
    form.PlayBtnClick(form.PlayBtn);
    Run(500);
    Check(form.Caption() == QStringLiteral("Sto&p"), "a new play outlives the notice of the one before");
    // The window goes while playing: it stops the sound before the samples go.
  }
  SetWaveOut(nullptr);
  return g_iFailures ? 1 : 0;
}

int Verify(const char* pszRecording) {
  std::ifstream f(pszRecording, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> rec(bytes.size() / 2);
  std::memcpy(rec.data(), bytes.data(), rec.size() * 2);
  const std::vector<std::int16_t> sound = Sound(1);
  std::printf("      recording: %zu samples\n", rec.size());
  // The server records nothing while the sink sleeps, so the sound is found by its content.
  bool bFound = false;
  for (std::size_t i = 0; i + sound.size() <= rec.size() && !bFound; ++i) {
    if (std::memcmp(&rec[i], sound.data(), 32 * 2) != 0) continue;
    bFound = true;
    std::size_t n = 0;
    while (n < sound.size() && rec[i + n] == sound[n]) ++n;
    std::printf("      found at %zu: %zu of %zu samples equal in a row\n", i, n, sound.size());
    Check(n == sound.size(), "every sample heard, in order, with no gap");
  }
  if (!bFound) Check(false, "the sound's beginning is in the recording");
  const std::vector<std::int16_t> loop = Sound(3, kLoopSamples);
  for (std::size_t i = 0; i + 3 * loop.size() <= rec.size(); ++i) {
    if (std::memcmp(&rec[i], loop.data(), 32 * 2) != 0) continue;
    std::size_t n = 0;
    while (n < 3 * loop.size() && rec[i + n] == loop[n % loop.size()]) ++n;
    std::printf("      loop found at %zu: %zu of %zu samples of three passes in a row\n", i, n, 3 * loop.size());
    Check(n == 3 * loop.size(), "three passes of the loop heard one after the other, with no gap");
    return g_iFailures ? 1 : 0;
  }
  Check(false, "the loop is in the recording");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "verify") == 0) return Verify(argv[2]);
  if (argc != 2 || std::strcmp(argv[1], "play") != 0) {
    std::fprintf(stderr, "usage: %s play | verify RECORDING\n", argv[0]);
    return 2;
  }
  TamborelApplication app(argc, argv);
  return Play();
}
