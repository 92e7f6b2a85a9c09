#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Model": the parameters of a generated source (duration in s, frequency and band in Hz). One instance
// serves "&Create" (all three) and the Rhythm command (frequency and band, the duration row hidden). The
// values belong to the callers: the dialog shows them and writes them back only on OK. The caption says
// what the numbers will produce ("Noise" or "Sine"); the band row is hidden while the frequency is 0.
class TModelForm : public QDialog {
  Q_OBJECT

 public:
  explicit TModelForm(QWidget* pParent = nullptr);

  // Fills the edits from the non-null locations, shows the dialog modally and returns true for OK, which
  // has then stored the values. Without a duration the duration row is hidden and its text kept.
  bool Execute(double* pDuration, double* pFreq, double* pBand);

  void OkBtnClick();
  void CancelBtnClick();
  void FreqEditChange();
  void BandEditChange();

  // dValue in fixed notation with 5 significant digits and iDigits decimals, with the locale's decimal
  // separator ("1000.0" for 1000 and 1 decimal, "3" for 2.7 and none). A number with more than five
  // integer digits is shown with an exponent ("1.2346E+5").
  static QString FormatFixed(double dValue, int iDigits);

  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  QLabel* DurationLabel;
  QLabel* Label5;
  QLabel* BandLabel;
  QLineEdit* DurationEdit;
  QLineEdit* FreqEdit;
  QLineEdit* BandEdit;

 private:
  double* m_pDuration = nullptr;
  double* m_pFreq = nullptr;
  double* m_pBand = nullptr;
};

extern TModelForm* ModelForm;
