#pragma once

#include <QObject>

class TModelForm;

// The "Model" dialog driven like a user: typing, access keys, Enter and Esc, OK and Cancel.
class TModelFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void layoutCaptionsHintsAndTabOrder();
  void executeFormatsTheCallersValues();
  void captionAndBandRowFollowTheTyping();
  void cancelKeepsTheCallersValuesAndTheTexts();
  void okStoresSinglePrecisionValues();
  void valuesBeyondSinglePrecisionReadBackAsShown();
  void withoutDurationOnlyFrequencyAndBandAreAskedFor();
  void enterIsOkEscIsCancelAccessKeysFocus();
  void fixedNotationRoundsAndUsesTheLocaleSeparator();

 private:
  TModelForm* m_pForm = nullptr;
};
