/*
 * Builds the window's child controls at fixed places for a 539 x 357 client area and spreads them
 * out when the window is larger. The constructor stores designed geometries with movement and
 * growth flags in m_Placements, and AlignControls computes positions from those records and the
 * current size. The progress bar and waveform scroll bar have no record and are placed directly.
 * The modulation choice is held by the radio buttons themselves, which the two index methods read
 * and set.
 */
#include "app/TForm1Controls.h"

#include <algorithm>
#include <initializer_list>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/FormControls.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtImage.h"
#include "platform/qt/QtProgressBar.h"
#include "rhythm/RhythmKinds.h"

TForm1Controls::TForm1Controls(QWidget* pParent) : QWidget(pParent) {
  setWindowTitle(QStringLiteral("Tamborel 1.1"));
  setFont(QtCanvas::Font());
  resize(539, 357);
  setMinimumSize(539, 357);

  Image1 = new QtImage(this);
  Image1->setGeometry(0, 0, 539, 89);
  Image1->SetStretch(true);

  RhythmImage = new QtImage(this);
  RhythmImage->setGeometry(0, 104, 369, 145);
  RhythmImage->setCursor(Qt::CrossCursor);
  RhythmImage->SetStretch(true);  // its 369 points drawn larger when the window grows

  TestButton = NewButton(this, "Test", 376, 104, 50, 25);
  RhythmLoadButton = NewButton(this, "L&oad", 376, 136, 50, 25);
  RhythmSaveButton = NewButton(this, "Sa&ve", 376, 168, 50, 25);

  ModulationRadio = new QGroupBox(QStringLiteral("Modulation t&ype"), this);
  ModulationRadio->setGeometry(433, 104, 97, 193);
  // Items share the box below its caption evenly, as the toolkit's radio group lays them out.
  const int iTop = 16, iItemHeight = (193 - iTop - 4) / 6;
  for (int i = 0; i < 6; ++i) {
    ModulationItems[i] = new QRadioButton(QString::fromUtf8(RhythmKindName(i)), ModulationRadio);
    // With iItemHeight 173 / 6 = 28, each 17 pixel button is centred by (28 - 17) / 2 = 5: the
    // first starts at 21, the last at 161 and ends at 178, inside the box.
    ModulationItems[i]->setGeometry(8, iTop + i * iItemHeight + (iItemHeight - 17) / 2, 85, 17);
  }
  ModulationItems[2]->setChecked(true);

  // Each edit is created before its label because NewLabel takes the edit as an argument.
  PeriodEdit = NewEdit(this, "1", 8, 272);
  Label1 = NewLabel(this, "P&eriod,s", 8, 256, PeriodEdit);
  MaxDelayEdit = NewEdit(this, "100", 80, 272);
  Label7 = NewLabel(this, "&Max. delay, ms", 80, 256, MaxDelayEdit);
  TimeDeviationEdit = NewEdit(this, "10", 184, 272);
  Label3 = NewLabel(this, "&Time deviation, %", 184, 256, TimeDeviationEdit);
  MagnDeviationEdit = NewEdit(this, "10", 288, 272);
  Label4 = NewLabel(this, "Ma&gnitude deviation, %", 288, 256, MagnDeviationEdit);

  NoiseButton = NewButton(this, "&Create", 8, 304, 75, 25);
  LoadButton = NewButton(this, "&Load", 88, 304, 75, 25);
  RhythmButton = NewButton(this, "&Rhythm", 184, 304, 75, 25);
  PlayBtn = NewButton(this, "&Play", 288, 304, 75, 25);
  SaveButton = NewButton(this, "&Save", 368, 304, 75, 25);
  ExitButton = NewButton(this, "E&xit", 455, 304, 75, 25);

  ProgressBar1 = new QtProgressBar(this);
  ProgressBar1->setGeometry(0, 341, 539, 16);

  // Created after Image1 under the same parent, so it stacks above the strip it overlaps. It gets
  // its geometry only in AlignControls.
  WaveScrollBar = new QScrollBar(Qt::Horizontal, this);
  WaveScrollBar->setFocusPolicy(Qt::NoFocus);
  WaveScrollBar->setAccessibleName(QStringLiteral("Waveform position"));
  WaveScrollBar->hide();

  // Tab order 0..14; the progress bar (13) takes no focus.
  QWidget* apOrder[] = {TestButton,    RhythmLoadButton,  RhythmSaveButton, PeriodEdit,  MaxDelayEdit,
                        TimeDeviationEdit, MagnDeviationEdit, NoiseButton,  LoadButton,  RhythmButton,
                        PlayBtn,       SaveButton,        ExitButton,       ModulationItems[2]};
  for (std::size_t i = 0; i + 1 < std::size(apOrder); ++i) setTabOrder(apOrder[i], apOrder[i + 1]);
  for (QRadioButton* pItem : ModulationItems) setTabOrder(ModulationItems[2], pItem);
  // The rhythm strip after them, from the keyboard only: a click on it draws, as it always did.
  RhythmImage->setFocusPolicy(Qt::TabFocus);
  RhythmImage->setAccessibleName(QStringLiteral("Rhythm envelope"));
  // The focus chain is a ring, so the place just before TestButton is its end.
  setTabOrder(TestButton->previousInFocusChain(), RhythmImage);
  TestButton->setFocus();

  // The waveform strip takes the first half of the extra height, the rhythm strip the second.
  m_Placements.push_back({Image1, Image1->geometry(), false, true, false, false, true, false});
  // Starts lower by the first half, which Image1 has taken, and grows by the second, so its bottom
  // drops by the whole extra height, as do the rows below.
  m_Placements.push_back({RhythmImage, RhythmImage->geometry(), false, true, true, false, false, true});
  for (QWidget* pBeside : std::initializer_list<QWidget*>{TestButton, RhythmLoadButton, RhythmSaveButton, ModulationRadio})
    m_Placements.push_back({pBeside, pBeside->geometry(), true, false, true, false, false, false});
  for (QWidget* pBelow : std::initializer_list<QWidget*>{Label1, PeriodEdit, Label7, MaxDelayEdit, Label3, TimeDeviationEdit,
                                                         Label4, MagnDeviationEdit, NoiseButton, LoadButton, RhythmButton,
                                                         PlayBtn, SaveButton, ExitButton})
    m_Placements.push_back({pBelow, pBelow->geometry(), false, false, true, true, false, false});
}

int TForm1Controls::ModulationIndex() const {
  for (int i = 0; i < 6; ++i)
    if (ModulationItems[i]->isChecked()) return i;
  return -1;
}

// An index outside 0..5 is ignored, so passing back the -1 of ModulationIndex leaves the selection
// unchanged.
void TForm1Controls::SetModulationIndex(int iIndex) {
  if (iIndex >= 0 && iIndex < 6) ModulationItems[iIndex]->setChecked(true);
}

void TForm1Controls::AlignControls() {
  const int dw = std::max(0, width() - 539), dh = std::max(0, height() - 357);
  // An odd pixel goes to the second half, so that h1 + h2 is exactly dh. At 639 x 458, dw is 100
  // and dh 101, giving 50 and 51: RhythmImage moves from y 104 to 154 and becomes 469 x 196.
  const int h1 = dh / 2, h2 = dh - dh / 2;
  for (const Placement& p : m_Placements) {
    const int iDown = (p.bMoveFirst ? h1 : 0) + (p.bMoveSecond ? h2 : 0);
    const int iTaller = (p.bGrowFirst ? h1 : 0) + (p.bGrowSecond ? h2 : 0);
    // Computed from the designed rectangle, not the current one, so repeated resizes do not add
    // up.
    p.pControl->setGeometry(p.designed.x() + (p.bMoveRight ? dw : 0), p.designed.y() + iDown,
                            p.designed.width() + (p.bGrowWide ? dw : 0), p.designed.height() + iTaller);
  }
  ProgressBar1->setGeometry(0, height() - ProgressBar1->height(), width(), ProgressBar1->height());
  // Must follow the loop, since it uses the size Image1 has just been given.
  const int iBar = WaveScrollBar->sizeHint().height();
  WaveScrollBar->setGeometry(0, Image1->height() - iBar, Image1->width(), iBar);
}
