#include "tests/app/TForm1FormatsTest.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include "app/TChannelForm.h"
#include "app/TChannelListForm.h"
#include "app/TForm1.h"
#include "platform/qt/QtImage.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"
#include "tests/signal/WaveFileBuilder.h"
#include "tests/soundfile/LibsndfileFiles.h"

TAMBOREL_QT_TEST(TForm1FormatsTest)

namespace {

// A mono file of the given kind, through libsndfile.
void WriteMono(const QString& sPath, int iFormat, const std::vector<double>& values, int iRate = 44100) {
  QVERIFY(sndtest::Write(sPath.toStdString(), iFormat, iRate, {values}));
}

}  // namespace

void TForm1FormatsTest::initTestCase() { QVERIFY(m_Files.IsValid()); }

// 16-bit samples of any container stay as they are, deeper ones are truncated toward zero, float beyond
// full scale is limited to it and counted; the picture and the hint are those of the same samples in the
// window's own 16-bit file.
void TForm1FormatsTest::otherFormatsLoadAtTheirOwnLevelInSixteenBits() {
  const std::vector<std::int16_t> ramp = {0, 1000, -32768, 32767, -5, 12345, -12345, 7};
  std::vector<double> rampValues(ramp.begin(), ramp.end());
  struct Row {
    const char* pszName;
    int iFormat;
    std::vector<double> values;
    std::vector<std::int16_t> expected;
    const char* pszMessage;  // the box after the load, or null for none
  } rows[] = {
      {"ramp.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rampValues, ramp, nullptr},
      {"ramp.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, rampValues, ramp, nullptr},
      {"deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, {100.75, -100.75, 0.5, -32768, 32767.99609375},
       {100, -100, 0, -32768, 32767}, nullptr},
      {"loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {16384, -16384.5, 40000, -40000, 1},
       {16384, -16384, 32767, -32768, 1}, "2 samples beyond full scale were clipped"},
  };
  const QString sTwin = Path("ramp-twin.wav");
  WriteWav(sTwin.toStdString(), ramp, 1);
  TForm1 twin;
  twin.OpenFiles({sTwin});

  for (const Row& r : rows) {
    const QString sPath = Path(r.pszName);
    WriteMono(sPath, r.iFormat, r.values);
    TForm1 form;
    QString sCaption, sText;
    {
      ModalAnswers answers{ModalAnswers::Box(&sCaption, &sText)};
      form.OpenFiles({sPath});
    }
    QVERIFY2(Samples(form.Signal()) == r.expected, r.pszName);
    QCOMPARE(form.Signal()->GetSampleRate(), 44100);
    QCOMPARE(sText, r.pszMessage ? QString::fromUtf8(r.pszMessage) : QString());
    if (r.expected == ramp) {
      QCOMPARE(form.Image1->Picture()->Image(), twin.Image1->Picture()->Image());
      QCOMPARE(form.Image1->toolTip(), twin.Image1->toolTip());
    }
    QCOMPARE(form.History().Count(), 1);
    QVERIFY(!form.SoundChanged());
  }
}

// Two channels: the two-channel dialog, as for the window's own files. More: a list of the channels,
// the one used last offered first.
void TForm1FormatsTest::aFileOfManyChannelsAsksForOne() {
  std::vector<std::vector<double>> channels(4);
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < 100; ++i) channels[ch].push_back((ch + 1) * 1000 + i);
  QVERIFY(sndtest::Write(Path("two.flac").toStdString(), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000,
                         {channels[0], channels[1]}));
  QVERIFY(sndtest::Write(Path("four.flac").toStdString(), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, channels));

  TForm1 form;
  QString sShown;
  {
    ModalAnswers answers{[&](QWidget* w) {
      auto* pDialog = qobject_cast<TChannelForm*>(w);
      if (!pDialog) return w->close(), void();
      sShown = pDialog->FileEdit->text();
      Click(pDialog->RightButton);
    }};
    form.OpenFiles({Path("two.flac")});
    QCOMPARE(answers.Left(), 0);
  }
  QCOMPARE(sShown, Path("two.flac"));
  QCOMPARE(*form.Signal()->GetData(5), std::int16_t(2005));
  QCOMPARE(form.Signal()->GetSampleRate(), 48000);

  QStringList items;
  int iOffered = -1;
  for (int iPick : {2, 3}) {
    {
      ModalAnswers answers{[&](QWidget* w) {
        auto* pDialog = qobject_cast<TChannelListForm*>(w);
        if (!pDialog) return w->close(), void();
        sShown = pDialog->FileEdit->text();
        items.clear();
        for (int i = 0; i < pDialog->ChannelList->count(); ++i) items << pDialog->ChannelList->itemText(i);
        iOffered = pDialog->ChannelList->currentIndex();
        pDialog->ChannelList->setCurrentIndex(iPick);
        QTest::keyClick(pDialog->ChannelList, Qt::Key_Escape);  // no way out but OK
        QVERIFY(pDialog->isVisible());
        Click(pDialog->OkButton);
      }};
      form.OpenFiles({Path("four.flac")});
      QCOMPARE(answers.Left(), 0);
    }
    QCOMPARE(sShown, Path("four.flac"));
    QCOMPARE(items, (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(iOffered, iPick == 2 ? 0 : 2);
    QCOMPARE(*form.Signal()->GetData(5), std::int16_t((iPick + 1) * 1000 + 5));
  }
}

// A file no reader takes names the cause after the designed words and leaves the sound as it was; a WAV
// file whose layout neither reads gets the window reader's own words.
void TForm1FormatsTest::aFailedLoadSaysWhy() {
  QFile text(Path("notes.flac"));
  QVERIFY(text.open(QIODevice::WriteOnly));
  text.write("not a sound at all, only words");
  text.close();
  WriteMono(Path("empty.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, {});
  const std::string sOdd = wavetest::Wave(0x1234, 1, 44100, 16, wavetest::Samples16({1, 2, 3, 4}));
  QFile odd(Path("odd.wav"));
  QVERIFY(odd.open(QIODevice::WriteOnly));
  odd.write(sOdd.data(), static_cast<qint64>(sOdd.size()));
  odd.close();
  struct Row {
    const char* pszName;
    QString sExpected;
  } rows[] = {
      {"notes.flac", QStringLiteral("Can not load ") + Path("notes.flac") + QStringLiteral(": not a WAV file")},
      {"missing.ogg", QStringLiteral("Can not load ") + Path("missing.ogg") + QStringLiteral(": No such file or directory")},
      {"empty.wav", QStringLiteral("Can not load ") + Path("empty.wav") + QStringLiteral(": no sound data")},
      {"odd.wav", QStringLiteral("Strange kind of data!")},
  };
  const QString sGood = Path("good.wav");
  WriteWav(sGood.toStdString(), {1, 2, 3}, 1);
  TForm1 form;
  form.OpenFiles({sGood});
  WaveSignal* pOld = form.Signal();
  for (const Row& r : rows) {
    QString sCaption, sText;
    {
      ModalAnswers answers{ModalAnswers::Box(&sCaption, &sText)};
      form.OpenFiles({Path(r.pszName)});
      QCOMPARE(answers.Left(), 0);
    }
    QCOMPARE(sCaption, QStringLiteral("Error"));
    QCOMPARE(sText, r.sExpected);
    QCOMPARE(form.Signal(), pOld);
    QVERIFY(Samples(form.Signal()) == (std::vector<std::int16_t>{1, 2, 3}));
    QCOMPARE(form.History().Count(), 1);
  }
}

// Every sound file first, the window's own WAV files, everything; a FLAC file is listed and opens.
void TForm1FormatsTest::theOpenDialogOffersEverySoundFile() {
  TForm1 form;
  const QStringList filters = form.OpenDialog1.Dialog()->nameFilters();
  QCOMPARE(filters.size(), 3);
  QVERIFY(filters[0].startsWith(QStringLiteral("Sound files (")));
  for (const char* pszExtension : {"*.wav", "*.flac", "*.aiff", "*.aif", "*.ogg", "*.opus", "*.mp3", "*.caf", "*.au"})
    QVERIFY2(filters[0].contains(QString::fromUtf8(pszExtension)), pszExtension);
  QCOMPARE(filters[1], QStringLiteral("Sound files (*.wav)"));
  QCOMPARE(filters[2], QStringLiteral("All files (*)"));
  QCOMPARE(form.SaveDialog1.Dialog()->nameFilters(), QStringList{QStringLiteral("Sound files (*.wav)")});

  WriteMono(Path("take.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {5, -5, 6});
  {
    ModalAnswers answers{ModalAnswers::File(Path("take.flac"))};
    Click(form.LoadButton);
    QCOMPARE(answers.Left(), 0);
  }
  QVERIFY(Samples(form.Signal()) == (std::vector<std::int16_t>{5, -5, 6}));
}
