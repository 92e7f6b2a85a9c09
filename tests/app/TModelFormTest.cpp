/*
 * Drives one TModelForm through its modal Execute and checks its layout, its texts, the caption
 * that changes while typing and the values written back to the caller. Execute does not return
 * until the dialog closes, so a test first builds a ModalAnswers whose lambda works the open
 * dialog and ends it with a click or a key. Locals captured by reference carry what the lambda saw
 * out to the checks after Execute. The form lives from initTestCase to cleanupTestCase, so texts
 * left in the edits by one test are still there when the next one starts.
 */
#include "tests/app/TModelFormTest.h"

#include <clocale>
#include <functional>
#include <limits>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/TModelForm.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"
#include "tests/app/WindowFixtures.h"

TAMBOREL_QT_TEST(TModelFormTest)

namespace {

// Replaces the text of the edit key by key, as a user does after selecting it.
void Type(QLineEdit* pEdit, const QString& sText) {
  pEdit->setFocus();
  pEdit->selectAll();
  // Backspace removes the selection even when sText is empty. In that case keyClicks sends
  // nothing, and without this key the old text would stay.
  QTest::keyClick(pEdit, Qt::Key_Backspace);
  QTest::keyClicks(pEdit, sText);
}

}  // namespace

void TModelFormTest::initTestCase() { m_pForm = new TModelForm; }

void TModelFormTest::cleanupTestCase() { delete m_pForm; }

// Reads the form as it was constructed, so it has to run before any Execute. That call writes the
// caller's numbers into the edits, for example "1000.0" where this test expects "1000".
void TModelFormTest::layoutCaptionsHintsAndTabOrder() {
  TModelForm& f = *m_pForm;
  QCOMPARE(f.windowTitle(), QStringLiteral("Model"));
  QCOMPARE(f.size(), QSize(201, 160));
  QCOMPARE(f.pos(), QPoint(200, 108));
  QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
  QVERIFY(!(f.windowFlags() & Qt::WindowSystemMenuHint));

  struct Row {
    QWidget* pWidget;
    QRect rect;
    QString sText;
  } rows[] = {
      {f.DurationEdit, {24, 33, 57, 21}, "10"}, {f.FreqEdit, {24, 81, 57, 21}, "1000"},
      {f.BandEdit, {120, 81, 57, 21}, "800"},   {f.OkBtn, {24, 120, 75, 25}, "&OK"},
      {f.CancelBtn, {112, 120, 75, 25}, "C&ancel"},
  };
  for (const Row& r : rows) {
    QCOMPARE(r.pWidget->geometry(), r.rect);
    // The casts choose the check by the widget's type. Each row is either an edit or a button, so
    // one of the two comparisons applies.
    if (auto* pEdit = qobject_cast<QLineEdit*>(r.pWidget)) QCOMPARE(pEdit->text(), r.sText);
    if (auto* pButton = qobject_cast<QPushButton*>(r.pWidget)) QCOMPARE(pButton->text(), r.sText);
  }
  struct LabelRow {
    QLabel* pLabel;
    QPoint pos;
    QString sCaption;
    QWidget* pBuddy;
  } labels[] = {
      {f.DurationLabel, {24, 17}, "&Duration,s", f.DurationEdit},
      {f.Label5, {24, 65}, "Fre&q, Hz", f.FreqEdit},
      {f.BandLabel, {120, 65}, "&Band, Hz", f.BandEdit},
  };
  for (const LabelRow& l : labels) {
    QCOMPARE(l.pLabel->pos(), l.pos);
    QCOMPARE(l.pLabel->text(), l.sCaption);
    QCOMPARE(l.pLabel->buddy(), l.pBuddy);
    // QRect::bottom() is y + height - 1. A label at y = 17 over an edit at y = 33 may therefore be
    // at most 16 pixels high: 17 + 16 - 1 = 32.
    QVERIFY(l.pLabel->geometry().bottom() < l.pBuddy->y());  // above its edit, clear of it
  }
  // The two captions share a line: from x = 24, the left one may be at most 96 pixels wide before
  // it reaches the right one at x = 120.
  QVERIFY(f.Label5->geometry().right() < f.BandLabel->x());

  QCOMPARE(f.FreqEdit->toolTip(), QStringLiteral("Set zero to disable filtration (create white noise)"));
  QCOMPARE(f.BandEdit->toolTip(), QStringLiteral("Set zero to create sine wave"));
  QCOMPARE(f.DurationEdit->toolTip(), QString());
  QVERIFY(f.OkBtn->isDefault());
  QVERIFY(!f.CancelBtn->isDefault());

  const QList<QWidget*> expected = {f.DurationEdit, f.FreqEdit, f.BandEdit, f.OkBtn, f.CancelBtn};
  QList<QWidget*> order;
  QWidget* w = f.DurationEdit;
  // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels, so
  // those are filtered out. The test stands at the end of the loop because the walk starts on the
  // very widget that ends it.
  do {
    if (w->focusPolicy() & Qt::TabFocus) order << w;
    w = w->nextInFocusChain();
  } while (w != f.DurationEdit);
  QCOMPARE(order, expected);
}

// The duration is shown without decimals, the other two with one. Five significant digits are
// kept, so 12345.6 becomes 12346 and is padded to "12346.0". A frequency of 0 gives "Noise" and
// hides the band, even if the band is 0 as well; with another frequency, a band of 0 gives "Sine".
void TModelFormTest::executeFormatsTheCallersValues() {
  struct Row {
    double dDuration, dFreq, dBand;
    const char *pszDuration, *pszFreq, *pszBand, *pszCaption;
    bool bBandShown;
  } rows[] = {
      {10, 1000, 400, "10", "1000.0", "400.0", "Noise", true},
      {2.7, 440, 0, "3", "440.0", "0.0", "Sine", true},
      {0.1f, 0, 0, "0", "0.0", "0.0", "Noise", false},  // white noise: no band
      {60, 1234.56, 12345.6, "60", "1234.6", "12346.0", "Noise", true},
  };
  for (const Row& r : rows) {
    double d = r.dDuration, fr = r.dFreq, b = r.dBand;
    QString sDuration, sFreq, sBand, sCaption;
    bool bBandShown = false, bDurationShown = false, bDurationFocused = false;
    // The lambda only records, and the comparisons wait until Execute has returned. A failing
    // QCOMPARE returns from the function it stands in; inside the lambda it would skip the click
    // on Cancel and leave the dialog open.
    ModalAnswers answers{[&](QWidget*) {
      sDuration = m_pForm->DurationEdit->text();
      sFreq = m_pForm->FreqEdit->text();
      sBand = m_pForm->BandEdit->text();
      sCaption = m_pForm->windowTitle();
      bBandShown = m_pForm->BandEdit->isVisible() && m_pForm->BandLabel->isVisible();
      bDurationShown = m_pForm->DurationEdit->isVisible() && m_pForm->DurationLabel->isVisible();
      bDurationFocused = QApplication::focusWidget() == m_pForm->DurationEdit;
      Click(m_pForm->CancelBtn);
    }};
    QVERIFY(!m_pForm->Execute(&d, &fr, &b));
    QCOMPARE(answers.Left(), 0);
    QCOMPARE(sDuration, QString::fromUtf8(r.pszDuration));
    QCOMPARE(sFreq, QString::fromUtf8(r.pszFreq));
    QCOMPARE(sBand, QString::fromUtf8(r.pszBand));
    QCOMPARE(sCaption, QString::fromUtf8(r.pszCaption));
    QCOMPARE(bBandShown, r.bBandShown);
    QVERIFY(bDurationShown);
    QVERIFY(bDurationFocused);
  }
}

// Each step builds on the texts left by the steps before it. A note is taken after a whole text
// has been typed, so states passed on the way, such as "0" while typing "0.5", are not recorded.
void TModelFormTest::captionAndBandRowFollowTheTyping() {
  double d = 10, fr = 1000, b = 400;
  QStringList seen;
  ModalAnswers answers{[&](QWidget*) {
    auto note = [&](const char* pszStep) {
      seen << QStringLiteral("%1: %2 %3").arg(pszStep, m_pForm->windowTitle(),
                                              m_pForm->BandEdit->isVisible() ? "band" : "-");
    };
    note("start");
    Type(m_pForm->FreqEdit, "0");
    note("freq 0");
    Type(m_pForm->FreqEdit, "5");
    note("freq 5");
    Type(m_pForm->BandEdit, "0");
    note("band 0");
    Type(m_pForm->BandEdit, "0.5");
    note("band 0.5");
    Type(m_pForm->BandEdit, "abc");
    note("band abc");
    // Text without a leading number counts as 0. Both edits now read as 0, and the frequency
    // decides: "Noise" with the band hidden.
    Type(m_pForm->FreqEdit, "abc");
    note("freq abc");
    // The leading 12 is enough for a frequency that is not 0. The band still holds "abc", which
    // reads as 0, so the caption turns to "Sine" and the band comes back.
    Type(m_pForm->FreqEdit, "12abc");
    note("freq 12abc");
    Click(m_pForm->CancelBtn);
  }};
  m_pForm->Execute(&d, &fr, &b);
  const QStringList expected = {
      "start: Noise band",   "freq 0: Noise -",   "freq 5: Noise band",  "band 0: Sine band",
      "band 0.5: Noise band", "band abc: Sine band", "freq abc: Noise -", "freq 12abc: Sine band",
  };
  QCOMPARE(seen, expected);
}

void TModelFormTest::cancelKeepsTheCallersValuesAndTheTexts() {
  double d = 10, fr = 1000, b = 400;
  ModalAnswers answers{[&](QWidget*) {
    Type(m_pForm->DurationEdit, "99");
    Type(m_pForm->FreqEdit, "77");
    Type(m_pForm->BandEdit, "0");
    Click(m_pForm->CancelBtn);
  }};
  QVERIFY(!m_pForm->Execute(&d, &fr, &b));
  QCOMPARE(d, 10.0);
  QCOMPARE(fr, 1000.0);
  QCOMPARE(b, 400.0);
  // Cancel does not put the old texts back. The caption also still follows them: frequency 77 with
  // band 0 is "Sine".
  QCOMPARE(m_pForm->DurationEdit->text(), QStringLiteral("99"));
  QCOMPARE(m_pForm->FreqEdit->text(), QStringLiteral("77"));
  QCOMPARE(m_pForm->BandEdit->text(), QStringLiteral("0"));
  QCOMPARE(m_pForm->windowTitle(), QStringLiteral("Sine"));
  // The cancelled call's locations are gone: a stray OK writes nowhere.
  m_pForm->OkBtnClick();
  // The edit still holds "99", so a write through a kept pointer would show up here as 99.
  QCOMPARE(d, 10.0);
}

// The texts are read up to the first character that does not fit: "12abc" gives 12, "1,5" gives 1,
// and "abc" or an empty text gives 0. Negative numbers are accepted as they are. Values pass
// through float, so "0.1" arrives about 1.5e-8 off in relative terms, far more than the 1e-12 or
// so that QCOMPARE tolerates between doubles; a value stored in full double precision would fail.
void TModelFormTest::okStoresSinglePrecisionValues() {
  struct Row {
    const char *pszDuration, *pszFreq, *pszBand;
    double dDuration, dFreq, dBand;
  } rows[] = {
      {"0.1", "1000", "400", 0.100000001490116119384765625, 1000, 400},
      {"12abc", "-3", "abc", 12, -3, 0},
      {"", "0", "7", 0, 0, 7},  // a hidden band is stored too
      {"1e-3", "440.123", "1,5", static_cast<double>(1e-3f), static_cast<double>(440.123f), 1},
  };
  for (const Row& r : rows) {
    double d = 10, fr = 1000, b = 400;
    ModalAnswers answers{[&](QWidget*) {
      Type(m_pForm->DurationEdit, QString::fromUtf8(r.pszDuration));
      Type(m_pForm->FreqEdit, QString::fromUtf8(r.pszFreq));
      Type(m_pForm->BandEdit, QString::fromUtf8(r.pszBand));
      Click(m_pForm->OkBtn);
    }};
    QVERIFY(m_pForm->Execute(&d, &fr, &b));
    QCOMPARE(d, r.dDuration);
    QCOMPARE(fr, r.dFreq);
    QCOMPARE(b, r.dBand);
  }

  // 2.7 s is shown as 3, and OK without editing stores 3.
  double d = 2.7, fr = 1000, b = 400;
  {
    // OK stores what the edits say, not what the caller passed in, so rounding for display reaches
    // the caller.
    ModalAnswers answers{[&](QWidget*) { Click(m_pForm->OkBtn); }};
    QVERIFY(m_pForm->Execute(&d, &fr, &b));
  }
  QCOMPARE(d, 3.0);
  QCOMPARE(fr, 1000.0);
  QCOMPARE(b, 400.0);
}

// 1e39 typed once becomes infinity; shown again as "INF" it must not turn into 0 (white noise) on OK.
void TModelFormTest::valuesBeyondSinglePrecisionReadBackAsShown() {
  const double dInf = std::numeric_limits<double>::infinity();
  double d = 10, fr = 1000, b = 400;
  {
    ModalAnswers answers{[&](QWidget*) {
      // The largest float is about 3.4e38, so 1e39 overflows to infinity and the band's -1e39 to
      // minus infinity.
      Type(m_pForm->FreqEdit, QStringLiteral("1e39"));
      Type(m_pForm->BandEdit, QStringLiteral("-1e39"));
      Click(m_pForm->OkBtn);
    }};
    QVERIFY(m_pForm->Execute(&d, &fr, &b));
  }
  QCOMPARE(fr, dInf);
  QCOMPARE(b, -dInf);
  QString sFreq, sBand, sCaption;
  bool bBandShown = false;
  {
    ModalAnswers answers{[&](QWidget*) {
      sFreq = m_pForm->FreqEdit->text();
      sBand = m_pForm->BandEdit->text();
      sCaption = m_pForm->windowTitle();
      bBandShown = m_pForm->BandEdit->isVisible();
      Click(m_pForm->OkBtn);
    }};
    // The same locals go in again, now holding the infinities of the first round, and OK is
    // clicked without typing. This is the round trip from value to text and back.
    QVERIFY(m_pForm->Execute(&d, &fr, &b));
  }
  QCOMPARE(sFreq, QStringLiteral("INF"));
  QCOMPARE(sBand, QStringLiteral("-INF"));
  QCOMPARE(sCaption, QStringLiteral("Noise"));  // a band that is not 0, under a frequency that is not 0
  QVERIFY(bBandShown);
  QCOMPARE(fr, dInf);
  QCOMPARE(b, -dInf);
  QCOMPARE(d, 10.0);
  // Typed by the user, "inf" is still no number.
  {
    ModalAnswers answers{[&](QWidget*) {
      Type(m_pForm->FreqEdit, QStringLiteral("inf"));
      Click(m_pForm->OkBtn);
    }};
    QVERIFY(m_pForm->Execute(&d, &fr, &b));
  }
  QCOMPARE(fr, 0.0);
}

void TModelFormTest::withoutDurationOnlyFrequencyAndBandAreAskedFor() {
  double d = 5, fr = 1000, b = 400;
  {
    ModalAnswers answers{[&](QWidget*) { Click(m_pForm->CancelBtn); }};
    m_pForm->Execute(&d, &fr, &b);  // leaves "5" in the duration edit
  }
  double dFreq = 100, dBand = 40;
  // The flags start with the values that would fail below, so the checks cannot pass unless the
  // lambda has run.
  bool bDurationShown = true, bFreqFocused = false;
  QString sFreq, sBand;
  {
    ModalAnswers answers{[&](QWidget*) {
      // One visible part is enough to count as shown here, since both must be hidden. The later
      // check uses && because both must be back.
      bDurationShown = m_pForm->DurationEdit->isVisible() || m_pForm->DurationLabel->isVisible();
      bFreqFocused = QApplication::focusWidget() == m_pForm->FreqEdit;
      sFreq = m_pForm->FreqEdit->text();
      sBand = m_pForm->BandEdit->text();
      Type(m_pForm->FreqEdit, "50");
      Type(m_pForm->BandEdit, "0");
      Click(m_pForm->OkBtn);
    }};
    QVERIFY(m_pForm->Execute(nullptr, &dFreq, &dBand));
  }
  QVERIFY(!bDurationShown);
  QVERIFY(bFreqFocused);
  QCOMPARE(sFreq, QStringLiteral("100.0"));
  QCOMPARE(sBand, QStringLiteral("40.0"));
  QCOMPARE(dFreq, 50.0);
  QCOMPARE(dBand, 0.0);
  QCOMPARE(d, 5.0);
  // A null duration leaves the hidden edit alone, so it keeps the text of the call before.
  QCOMPARE(m_pForm->DurationEdit->text(), QStringLiteral("5"));

  bool bShownAgain = false;
  {
    ModalAnswers answers{[&](QWidget*) {
      bShownAgain = m_pForm->DurationEdit->isVisible() && m_pForm->DurationLabel->isVisible();
      Click(m_pForm->CancelBtn);
    }};
    m_pForm->Execute(&d, &fr, &b);
  }
  QVERIFY(bShownAgain);
}

void TModelFormTest::enterIsOkEscIsCancelAccessKeysFocus() {
  double d = 10, fr = 1000, b = 400;
  QWidget *pAfterQ = nullptr, *pAfterB = nullptr, *pAfterD = nullptr;
  {
    ModalAnswers answers{[&](QWidget* w) {
      QTest::keyClick(w, Qt::Key_Q, Qt::AltModifier);
      pAfterQ = QApplication::focusWidget();
      QTest::keyClick(w, Qt::Key_B, Qt::AltModifier);
      pAfterB = QApplication::focusWidget();
      QTest::keyClick(w, Qt::Key_D, Qt::AltModifier);
      pAfterD = QApplication::focusWidget();
      QTest::keyClicks(QApplication::focusWidget(), "2");
      // Return in an edit presses the default button, which is OK.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }};
    QVERIFY(m_pForm->Execute(&d, &fr, &b));
  }
  // QCOMPARE wants both sides of one type, hence the casts to QWidget*.
  QCOMPARE(pAfterQ, static_cast<QWidget*>(m_pForm->FreqEdit));
  QCOMPARE(pAfterB, static_cast<QWidget*>(m_pForm->BandEdit));
  QCOMPARE(pAfterD, static_cast<QWidget*>(m_pForm->DurationEdit));
  QCOMPARE(d, 2.0);  // the access key selects the edit's text, which "2" replaces

  struct {
    const char* pszWhat;
    std::function<void(QWidget*)> fKeys;
    bool bOk;
  } rows[] = {
      {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
      {"Alt+A", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::AltModifier); }, false},
      {"Alt+O", [](QWidget* w) { QTest::keyClick(w, Qt::Key_O, Qt::AltModifier); }, true},
  };
  for (const auto& r : rows) {
    double dd = 1, ff = 2, bb = 3;
    ModalAnswers answers{[&](QWidget* w) {
      // Typing 9 over the caller's 2 tells the two ways out apart: OK stores 9, Cancel leaves 2.
      Type(m_pForm->FreqEdit, "9");
      r.fKeys(w);
    }};
    QCOMPARE(m_pForm->Execute(&dd, &ff, &bb), r.bOk);
    QCOMPARE(ff, r.bOk ? 9.0 : 2.0);
  }
}

// Halves round away from zero: 2.5 gives "3", where printf would give "2". A value that rounds to
// zero loses its minus sign, as -0.04 does. More than five digits before the separator switch to
// an exponent, judged after rounding: 99999.7 becomes 100000 and so "1.0000E+5".
void TModelFormTest::fixedNotationRoundsAndUsesTheLocaleSeparator() {
  struct Row {
    double dValue;
    int iDigits;
    const char* pszText;
  } rows[] = {
      {1000, 1, "1000.0"},   {400, 1, "400.0"},     {10, 0, "10"},         {2.7, 0, "3"},
      {2.5, 0, "3"},         {-2.5, 0, "-3"},       {0.25, 1, "0.3"},      {0.1f, 1, "0.1"},
      {1234.56, 1, "1234.6"}, {12345.6, 1, "12346.0"}, {9.96, 1, "10.0"},  {-0.04, 1, "0.0"},
      {0, 0, "0"},           {123456, 1, "1.2346E+5"}, {99999.7, 0, "1.0000E+5"},
  };
  for (const Row& r : rows) QCOMPARE(TModelForm::FormatFixed(r.dValue, r.iDigits), QString::fromUtf8(r.pszText));

  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer. If the German locale is missing, setlocale fails without changing anything, so the
  // skip needs no restoring.
  const std::string sOld = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) QSKIP("de_DE.UTF-8 is not installed");
  QCOMPARE(TModelForm::FormatFixed(1000, 1), QStringLiteral("1000,0"));
  QCOMPARE(TModelForm::FormatFixed(123456, 1), QStringLiteral("1,2346E+5"));
  double d = 10, fr = 1000, b = 0.5;
  QString sFreq, sBand;
  {
    ModalAnswers answers{[&](QWidget*) {
      sFreq = m_pForm->FreqEdit->text();
      sBand = m_pForm->BandEdit->text();
      Type(m_pForm->DurationEdit, "1.5");  // the point still reads, through the fallback
      Click(m_pForm->OkBtn);
    }};
    QVERIFY(m_pForm->Execute(&d, &fr, &b));
  }
  // Restored ahead of the comparisons below, since a failing one leaves the function at once and
  // would otherwise pass the German locale on to later tests.
  std::setlocale(LC_NUMERIC, sOld.c_str());
  QCOMPARE(sFreq, QStringLiteral("1000,0"));
  QCOMPARE(sBand, QStringLiteral("0,5"));
  QCOMPARE(fr, 1000.0);
  // The band was not edited, so "0,5" had to be read with the comma as separator; stopping at the
  // comma would have stored 0.
  QCOMPARE(b, 0.5);
  QCOMPARE(d, 1.5);
}
