#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "platform/TControl.h"
#include "signal/WaveSignal.h"
#include "tests/support/TestImage.h"

namespace {

class HintControl : public TControl {
 public:
  void SetHint(const std::string& sHint) override { m_sHint = sHint; }
  std::string Hint() const override { return m_sHint; }
  void SetShowHint(bool bShow) override { m_bShowHint = bShow; }
  bool ShowHint() const override { return m_bShowHint; }
  std::string m_sHint = "old";
  bool m_bShowHint = true;
};

// A signal of the given samples at 44100 Hz, drawing into image.
void Fill(WaveSignal& signal, const std::vector<int>& samples) {
  signal.SetMonoFormat(44100);
  signal.SetLength(static_cast<int>(samples.size()));
  for (std::size_t i = 0; i < samples.size(); ++i) *signal.GetData(static_cast<int>(i)) = samples[i];
}

std::vector<int> Segments(int n, std::initializer_list<int> values) {
  std::vector<int> v(n);
  const int iParts = static_cast<int>(values.size());
  for (int i = 0; i < n; ++i) v[i] = values.begin()[static_cast<long>(i) * iParts / n];
  return v;
}

// The blue rows of column x, as a string of row numbers.
std::string BlueRows(const TestImage& image, int x) {
  std::string s;
  for (int y = 0; y < image.Height(); ++y)
    if (image.Pixel(x, y) == clBlue) s += (s.empty() ? "" : ",") + std::to_string(y);
  return s;
}

}  // namespace

TEST(WaveSignalDraw, EmptySignalIsAGreyStripWithABlackCrossAndNoHint) {
  TestImage image(539, 89);
  WaveSignal signal(image.Canvas());
  signal.Draw();
  for (int x = 0; x < 539; ++x) {
    int iBlack = 0;
    for (int y = 0; y < 89; ++y) {
      const TColor c = image.Pixel(x, y);
      ASSERT_TRUE(c == clGray || c == clBlack) << x << "," << y;
      iBlack += c == clBlack;
    }
    EXPECT_TRUE(iBlack == 1 || iBlack == 2) << "column " << x;  // one pixel of each diagonal, or the crossing
  }
  // Each diagonal runs from a top corner (the right one lies just outside) across the middle.
  for (auto [x, y] : {std::pair{0, 0}, {538, 0}, {269, 44}})
    EXPECT_EQ(image.Pixel(x, y), clBlack) << x << "," << y;
  EXPECT_EQ(image.Pixel(269, 0), clGray);
  HintControl hint;
  signal.ShowInfo(&hint, 0);
  EXPECT_FALSE(hint.ShowHint());
  EXPECT_EQ(hint.Hint(), "old");
  signal.ShowInfo(nullptr, 0);  // no control: nothing to do

  signal.SetLength(0);  // samples allocated but none there: still the placeholder
  image.Canvas()->SetBrushColor(clWhite);
  image.Canvas()->FillRect(image.Canvas()->ClipRect());
  signal.Draw();
  EXPECT_EQ(image.Pixel(100, 10), clGray);
}

TEST(WaveSignalDraw, ColumnModeStrokesEachColumnFromItsMaximumToItsMinimum) {
  struct Case {
    const char* pszName;
    std::vector<int> samples;
    int iHeight;
    std::vector<std::pair<int, std::string>> columns;  // column -> its blue rows
  } cases[] = {
      {"silent: one pixel on row mid", std::vector<int>(441000, 0), 89, {{0, "44"}, {300, "44"}, {538, "44"}}},
      {"full scale, end row excluded",
       [] {
         std::vector<int> v(441000);
         for (int i = 0; i < 441000; ++i) v[i] = i % 2 ? -32768 : 32767;
         return v;
       }(),
       89,
       {{0, "0-87"}, {538, "0-87"}}},
      {"extremes on rows 0, 44 and 88", Segments(441000, {32767, 0, -32768}), 89,
       {{10, "0"}, {269, "44"}, {530, "88"}}},
      {"even height puts -32768 just below", Segments(441000, {32767, 0, -32768}), 90,
       {{10, "0"}, {269, "45"}, {530, ""}}},
      {"a step of +-10000", Segments(441000, {10000, -10000}), 89, {{100, "30"}, {269, "30-56"}, {400, "57"}}},
  };
  for (const Case& c : cases) {
    TestImage image(539, c.iHeight);
    WaveSignal signal(image.Canvas());
    Fill(signal, c.samples);
    signal.Draw();
    for (const auto& [x, sRows] : c.columns) {
      std::string sExpected = sRows;
      if (auto iDash = sRows.find('-'); iDash != std::string::npos) {
        sExpected.clear();
        for (int y = std::stoi(sRows.substr(0, iDash)); y <= std::stoi(sRows.substr(iDash + 1)); ++y)
          sExpected += (sExpected.empty() ? "" : ",") + std::to_string(y);
      }
      EXPECT_EQ(BlueRows(image, x), sExpected) << c.pszName << ", column " << x;
    }
    for (int x = 0; x < 539; ++x)
      for (int y = 0; y < c.iHeight; ++y)
        ASSERT_TRUE(image.Pixel(x, y) == clBlue || image.Pixel(x, y) == clWhite) << c.pszName;
  }
}

TEST(WaveSignalDraw, PointModeDrawsAPolylineWithCirclesOnlyWhenSamplesAreFarApart) {
  {  // 300 samples: step 0.557, no circles
    TestImage image(539, 89);
    WaveSignal signal(image.Canvas());
    Fill(signal, std::vector<int>(300, 0));
    signal.Draw();
    EXPECT_EQ(BlueRows(image, 0), "44");
    EXPECT_EQ(BlueRows(image, 536), "44");
    EXPECT_EQ(BlueRows(image, 537), "");  // the last point is the end of the last segment
  }
  {  // 100 samples: step 0.186, a 4 x 4 ring at every point, white inside
    TestImage image(539, 89);
    WaveSignal signal(image.Canvas());
    Fill(signal, std::vector<int>(100, 0));
    signal.Draw();
    // Sample 10 sits at column trunc(10 / 0.18553 + 0.5) = 54: its ring covers columns 52..55, rows 42..45.
    EXPECT_EQ(BlueRows(image, 53), "42,45");
    EXPECT_EQ(BlueRows(image, 52), "43,44");
    EXPECT_EQ(BlueRows(image, 56), "44");  // the line between two rings
    EXPECT_EQ(image.Pixel(54, 44), clWhite);
  }
  {  // a polyline follows the samples: 32767 then -32768 on 89 rows
    TestImage image(539, 89);
    WaveSignal signal(image.Canvas());
    Fill(signal, {32767, -32768, 32767});
    signal.Draw();
    EXPECT_EQ(image.Pixel(0, 0), clWhite);  // inside the first ring
    EXPECT_EQ(BlueRows(image, 90), "44");  // halfway down the first segment, (0, 0) to (180, 88)
    // Sample 1 sits at column 180, row 88: its ring reaches row 86..89, clipped at the bottom.
    EXPECT_EQ(image.Pixel(180, 86), clBlue);
    EXPECT_EQ(image.Pixel(180, 87), clWhite);
  }
}

TEST(WaveSignalDraw, HintGivesCountAndDurationInTheLocalesNotation) {
  struct Case {
    int n;
    int iRate;
    const char* pszLocale;
    const char* pszHint;
  } cases[] = {
      {22050, 44100, "C", "22050 counts\n0.50 sec"},
      {441000, 44100, "C", "441000 counts\n10.00 sec"},
      {22050, 0, "C", "22050 counts"},
      {22050, 44100, "de_DE.UTF-8", "22050 counts\n0,50 sec"},
  };
  for (const Case& c : cases) {
    if (!std::setlocale(LC_ALL, c.pszLocale)) {
      ADD_FAILURE() << "locale " << c.pszLocale << " missing (scripts/install-deps generates it)";
      continue;
    }
    TestImage image(10, 10);
    WaveSignal signal(image.Canvas());
    signal.SetLength(c.n);
    signal.SetMonoFormat(c.iRate);
    HintControl hint;
    hint.m_bShowHint = false;
    signal.ShowInfo(&hint, 0);
    EXPECT_TRUE(hint.ShowHint());
    EXPECT_EQ(hint.Hint(), c.pszHint);
  }
  std::setlocale(LC_ALL, "C");
}

// A part of a signal drawn over a strip looks as a signal of only that part does, in column mode, in
// point mode and with the circles of far-apart samples; a range beyond the signal's end is cut there.
TEST(WaveSignalDraw, ARangeIsDrawnAsASignalOfOnlyThoseSamples) {
  std::vector<int> samples(20000);
  for (int i = 0; i < 20000; ++i) samples[i] = ((i * 7919) % 60001) - 30000;
  WaveSignal whole(nullptr);
  Fill(whole, samples);
  struct Case {
    int iFirst, nCount;
  } cases[] = {{3000, 5000}, {19000, 539}, {12345, 300}, {100, 40}, {19990, 500}};
  for (const Case& c : cases) {
    const int nShown = std::min(c.nCount, 20000 - c.iFirst);
    TestImage part(539, 89), alone(539, 89);
    whole.DrawRange(part.Canvas(), part.Canvas()->ClipRect(), c.iFirst, c.nCount);
    WaveSignal only(alone.Canvas());
    Fill(only, std::vector<int>(samples.begin() + c.iFirst, samples.begin() + c.iFirst + nShown));
    only.Draw();
    for (int y = 0; y < 89; ++y)
      for (int x = 0; x < 539; ++x)
        ASSERT_EQ(part.Pixel(x, y), alone.Pixel(x, y)) << c.iFirst << "+" << c.nCount << " at " << x << "," << y;
  }
}
