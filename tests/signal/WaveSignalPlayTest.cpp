#include <gtest/gtest.h>

#include "platform/TWaveOut.h"
#include "signal/WaveSignal.h"
#include "tests/support/ScriptedWaveOut.h"

namespace {

// A signal of n samples at 44100 Hz with the scripted device installed.
class WaveSignalPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pOld = SetWaveOut(&m_Device);
    m_Signal.SetMonoFormat(44100);
    m_Signal.SetLength(1000);
  }
  void TearDown() override { SetWaveOut(m_pOld); }

  ScriptedWaveOut m_Device;
  TWaveOut* m_pOld = nullptr;
  WaveSignal m_Signal{nullptr};
  int m_iWindow = 0;  // stands for the window that receives the notices
};

}  // namespace

TEST_F(WaveSignalPlay, PlayQueuesTheLiveSamplesAndStopReleasesTheDeviceInOrder) {
  ASSERT_TRUE(m_Signal.Play(&m_iWindow));
  EXPECT_EQ(m_Device.Calls(), "Open PrepareHeader Write");
  EXPECT_EQ(m_Device.m_uDeviceID, WAVE_MAPPER);
  EXPECT_EQ(m_Device.m_fdwOpen, CALLBACK_WINDOW);
  EXPECT_EQ(m_Device.m_pFormat, &m_Signal.GetFormat());
  EXPECT_EQ(m_Device.m_cbHeader, sizeof(WAVEHDR));
  EXPECT_EQ(m_Device.m_WrittenData, reinterpret_cast<const char*>(m_Signal.GetData(0)));
  EXPECT_EQ(m_Device.m_uWrittenLength, 2000u);
  EXPECT_EQ(m_Device.m_pHeader->dwLoops, 0u);

  EXPECT_TRUE(m_Signal.Play(&m_iWindow));  // already playing: nothing restarted
  EXPECT_EQ(m_Device.Calls(), "Open PrepareHeader Write");

  m_Device.m_Calls.clear();
  m_Signal.Stop();
  EXPECT_EQ(m_Device.Calls(), "BreakLoop Pause Reset UnprepareHeader Close");
  EXPECT_EQ(m_Device.m_iOpen, 0);
  ASSERT_EQ(m_Device.m_Notices.size(), 1u);  // the reset hands the buffer back with a notice
  EXPECT_EQ(m_Device.m_Notices[0].hWindow, &m_iWindow);

  // The Stop that notice leads to, or any Stop while idle, touches nothing.
  m_Device.m_Calls.clear();
  m_Signal.Stop();
  EXPECT_EQ(m_Device.Calls(), "");

  // Played to the end and stopped: the next Play starts afresh on a new handle, with the current length.
  const HWAVEOUT hFirst = m_Device.LastHandle();
  m_Signal.SetLength(500);
  ASSERT_TRUE(m_Signal.Play(&m_iWindow));
  EXPECT_NE(m_Device.LastHandle(), hFirst);
  EXPECT_EQ(m_Device.m_uWrittenLength, 1000u);
  EXPECT_EQ(m_Device.m_WrittenData, reinterpret_cast<const char*>(m_Signal.GetData(0)));
  m_Signal.Stop();
}

TEST_F(WaveSignalPlay, AFailedPlayReturnsFalseAndLeavesNoDeviceOpen) {
  struct Case {
    const char* pszFailing;
    const char* pszCalls;
  } cases[] = {
      {"Open", "Open"},
      {"PrepareHeader", "Open PrepareHeader Close"},
      {"Write", "Open PrepareHeader Write UnprepareHeader Close"},
  };
  for (const Case& c : cases) {
    m_Device.m_Calls.clear();
    m_Device.m_Fail = {{c.pszFailing, MMSYSERR_ERROR}};
    EXPECT_FALSE(m_Signal.Play(&m_iWindow)) << c.pszFailing;
    EXPECT_EQ(m_Device.Calls(), c.pszCalls) << c.pszFailing;
    EXPECT_EQ(m_Device.m_iOpen, 0) << c.pszFailing;
    m_Device.m_Calls.clear();
    m_Signal.Stop();  // idle: nothing to stop
    EXPECT_EQ(m_Device.Calls(), "") << c.pszFailing;
  }
}

TEST_F(WaveSignalPlay, StopMakesEveryCallWhateverTheyReturnAndEndsIdle) {
  for (const char* pszFailing : {"BreakLoop", "Pause", "Reset", "UnprepareHeader", "Close"}) {
    m_Device.m_Fail.clear();
    ASSERT_TRUE(m_Signal.Play(&m_iWindow));
    m_Device.m_Calls.clear();
    m_Device.m_Fail = {{pszFailing, MMSYSERR_INVALHANDLE}};
    m_Signal.Stop();
    EXPECT_EQ(m_Device.Calls(), "BreakLoop Pause Reset UnprepareHeader Close") << pszFailing;
    m_Device.m_Fail.clear();
    m_Device.m_Calls.clear();
    EXPECT_TRUE(m_Signal.Play(&m_iWindow)) << pszFailing;  // idle again: a new play opens the device
    EXPECT_EQ(m_Device.Calls(), "Open PrepareHeader Write") << pszFailing;
    m_Signal.Stop();
  }
}

TEST(WaveSignalCheckResult, OnlyZeroIsSuccess) {
  EXPECT_TRUE(WaveSignal::CheckResult(MMSYSERR_NOERROR));
  EXPECT_FALSE(WaveSignal::CheckResult(MMSYSERR_ERROR));
  EXPECT_FALSE(WaveSignal::CheckResult(WAVERR_STILLPLAYING));
}

TEST(WaveSignalDefaultDevice, WithoutASoundDevicePlayFails) {
  WaveSignal signal(nullptr);
  signal.SetLength(10);
  int iWindow = 0;
  EXPECT_FALSE(signal.Play(&iWindow));
  signal.Stop();
}
