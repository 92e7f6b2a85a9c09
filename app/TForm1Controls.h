#pragma once

#include <vector>

#include <QRect>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QtImage;
class QtProgressBar;

// The main window's controls as laid out, built before anything of TForm1 itself (its envelope is
// sized by RhythmImage). Client area 539 x 357, font "DejaVu Sans" at pixel size 11; no smaller. A larger
// window gives its extra width to both strips and its extra height half to each: the controls beside the
// rhythm strip move with its right edge and the rows below it with its bottom, all at their own sizes.
class TForm1Controls : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1Controls(QWidget* pParent = nullptr);

  QtImage* Image1;
  QtImage* RhythmImage;
  QPushButton* TestButton;
  QPushButton* RhythmLoadButton;
  QPushButton* RhythmSaveButton;
  QGroupBox* ModulationRadio;
  QRadioButton* ModulationItems[6];
  QLabel* Label1;
  QLineEdit* PeriodEdit;
  QLabel* Label7;
  QLineEdit* MaxDelayEdit;
  QLabel* Label3;
  QLineEdit* TimeDeviationEdit;
  QLabel* Label4;
  QLineEdit* MagnDeviationEdit;
  QPushButton* NoiseButton;
  QPushButton* LoadButton;
  QPushButton* RhythmButton;
  QPushButton* PlayBtn;
  QPushButton* SaveButton;
  QPushButton* ExitButton;
  QtProgressBar* ProgressBar1;
  // Over the bottom of the waveform strip, shown only while it shows a part of the sound.
  QScrollBar* WaveScrollBar;

  // The radio group's selected item, 0..5 ("Amplitude" .. "Amp+Freq"), -1 for none.
  int ModulationIndex() const;
  void SetModulationIndex(int iIndex);

 protected:
  // Image1 is aligned to the top and ProgressBar1 to the bottom: both follow the client width.
  void AlignControls();

 private:
  // Where a control goes as the window grows: its place at the designed size, whether it moves right by
  // the extra width or grows by it, and which halves of the extra height move it down or make it taller.
  struct Placement {
    QWidget* pControl;
    QRect designed;
    bool bMoveRight, bGrowWide;
    bool bMoveFirst, bMoveSecond;  // down by the first half, by the second
    bool bGrowFirst, bGrowSecond;  // taller by the first half, by the second
  };
  std::vector<Placement> m_Placements;
};
