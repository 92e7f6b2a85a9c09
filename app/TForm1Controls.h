#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QtImage;
class QtProgressBar;

// The main window's controls as laid out, built before anything of TForm1 itself (its envelope is
// sized by RhythmImage). Client area 539 x 357, font "DejaVu Sans" at pixel size 11.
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

  // The radio group's selected item, 0..5 ("Amplitude" .. "Amp+Freq"), -1 for none.
  int ModulationIndex() const;
  void SetModulationIndex(int iIndex);

 protected:
  // Image1 is aligned to the top and ProgressBar1 to the bottom: both follow the client width.
  void AlignControls();
};
