#include <cstdio>
#include <string>
#include <exception>

#include <QIcon>
#include <QTimer>

#include "app/TChannelForm.h"
#include "app/TForm1.h"
#include "app/TModelForm.h"
#include "app/TamborelApplication.h"
#include "app/WindowCommandLine.h"
#include "platform/TChannelChoice.h"
#include "platform/TMessages.h"
#include "platform/TWaveOut.h"
#include "platform/qt/QtMessages.h"
#include "platform/qt/QtWaveOut.h"

int main(int argc, char** argv) {
  // Before the application object, which needs a display.
  const WindowCommandLine line = ReadWindowCommandLine(argc, argv);
  switch (line.eAction) {
    case WindowCommandLine::waVersion:
      std::fputs("tamborel " TAMBOREL_VERSION "\n", stdout);
      return 0;
    case WindowCommandLine::waHelp:
      std::fputs(kWindowUsage, stdout);
      return 0;
    case WindowCommandLine::waUsageError:
      std::fprintf(stderr, "tamborel: %s\n%s", line.sError.c_str(), kWindowUsage);
      return 2;
    case WindowCommandLine::waRun:
      break;
  }
  TamborelApplication app(argc, argv);
  try {
    app.setWindowIcon(QIcon(QStringLiteral(":/tamborel.svg")));

    QtMessages messages;
    SetMessages(&messages);
    InstallQtContractHandler();
    QtWaveOut waveOut;
    SetWaveOut(&waveOut);

    int iResult = 0;
    {
      TForm1 form1;  // Form1, then ChannelForm, then ModelForm
      Form1 = &form1;
      TChannelForm channelForm;
      ChannelForm = &channelForm;
      SetChannelChoice(&channelForm);
      TModelForm modelForm;
      ModelForm = &modelForm;
      form1.move(200, 108);
      form1.show();
      // Files named on the command line open once the window is up, as if each were loaded by hand.
      QStringList files;
      for (const std::string& sFile : line.files) files << QString::fromLocal8Bit(sFile.c_str());
      if (!files.isEmpty())
        QTimer::singleShot(0, &form1, [&form1, files] { form1.OpenFiles(files); });
      iResult = app.exec();
      ModelForm = nullptr;
      SetChannelChoice(nullptr);
      ChannelForm = nullptr;
      Form1 = nullptr;
    }  // the window has stopped its sound: now the device may go
    SetWaveOut(nullptr);
    SetMessages(nullptr);
    return iResult;
  } catch (const std::exception& e) {
    TamborelApplication::ShowException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    TamborelApplication::ShowException(QStringLiteral("Unknown exception"));
  }
  return 1;
}
