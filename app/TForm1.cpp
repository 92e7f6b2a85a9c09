/*
 * Builds the main window's behaviour on top of the controls its base class provides: it connects
 * buttons, strips, shortcuts and timers to the handler methods, and sets up the file dialogs,
 * envelope, shape menu and undo history. Changes to the rhythm fields only schedule a preview,
 * which a timer renders later from the event loop. Notices that playback has ended arrive as Qt
 * events and pass through event() to Dispatch, which matches them against the current sound's
 * device handle.
 */
#include "app/TForm1.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>

#include "platform/qt/QtImage.h"
#include "platform/qt/QtWomDoneEvent.h"
#include "rhythm/RhythmThreads.h"

TForm1* Form1 = nullptr;

namespace {
// Offered alone when saving; when opening it is the second choice, after the wider list below.
const QString kSoundFilter = QStringLiteral("Sound files (*.wav)");
// Everything the sound files' reader takes, by the names such files have.
const QString kAnySoundFilter = QStringLiteral(
    "Sound files (*.wav *.wave *.rf64 *.w64 *.aiff *.aif *.aifc *.flac *.ogg *.oga *.opus *.mp3 *.caf *.au *.snd)");
const QString kAllFilesFilter = QStringLiteral("All files (*)");
const QString kEnvelopeFilter = QStringLiteral("Envelop files (*.env)");
// 1000 / 40 gives about 25 position updates a second while the timer runs.
constexpr int kPlayPositionMs = 40;

// A shortcut works only while its action is attached to a widget, hence addAction besides the
// parent. The window context lets the keys act whichever of the window's controls has the focus.
QAction* NewShortcut(QWidget* pWindow, const QList<QKeySequence>& keys) {
  auto* pAction = new QAction(pWindow);
  pAction->setShortcuts(keys);
  pAction->setShortcutContext(Qt::WindowShortcut);
  pWindow->addAction(pAction);
  return pAction;
}
}  // namespace

// The base constructor runs before these initialisers, which take RhythmImage and PlayBtn from it.
// The members are built in the order the class declares them, whatever the order written here.
TForm1::TForm1(QWidget* pParent)
    : TForm1Controls(pParent),
      OpenDialog1(this, TFileDialog::fdOpen, QStringLiteral("wav"), {kAnySoundFilter, kSoundFilter, kAllFilesFilter},
                  TFileDialog::ofHideReadOnly | TFileDialog::ofPathMustExist | TFileDialog::ofFileMustExist),
      SaveDialog1(this, TFileDialog::fdSave, QStringLiteral("wav"), {kSoundFilter},
                  TFileDialog::ofOverwritePrompt | TFileDialog::ofHideReadOnly | TFileDialog::ofPathMustExist),
      OpenDialog2(this, TFileDialog::fdOpen, QStringLiteral("env"), {kEnvelopeFilter},
                  TFileDialog::ofHideReadOnly | TFileDialog::ofPathMustExist | TFileDialog::ofFileMustExist),
      // Without "file must exist": a new envelope must be savable.
      SaveDialog2(this, TFileDialog::fdSave, QStringLiteral("env"), {kEnvelopeFilter},
                  TFileDialog::ofOverwritePrompt | TFileDialog::ofHideReadOnly | TFileDialog::ofPathMustExist),
      m_Envelope(RhythmImage, 0.5),
      m_ShapeMenu(
          RhythmImage, [this](EnvelopeShape eShape) { ShapeMenuClick(eShape); },
          [this] { return m_EnvelopeDrag.LastX() >= 0; }),
      m_PlayBtnHint(PlayBtn),
      m_History([this](const TWindowState& state) { ApplyState(state); }),
      m_iRhythmThreads(DefaultRhythmThreads()) {
  connect(LoadButton, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
  connect(PlayBtn, &QPushButton::clicked, this, [this] { PlayBtnClick(PlayBtn); });
  connect(ExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
  connect(NoiseButton, &QPushButton::clicked, this, [this] { NoiseButtonClick(); });
  connect(RhythmButton, &QPushButton::clicked, this, [this] { RhythmButtonClick(); });
  connect(TestButton, &QPushButton::clicked, this, [this] { TestButtonClick(); });
  connect(RhythmLoadButton, &QPushButton::clicked, this, [this] { RhythmLoadButtonClick(); });
  connect(RhythmSaveButton, &QPushButton::clicked, this, [this] { RhythmSaveButtonClick(); });
  // The shape menu's event filter, already installed on this strip, sees mouse events first: a
  // right press reaches these handlers late, once it has become a drag, or not at all if it was a
  // click.
  RhythmImage->OnMouseDown = [this](int x, int y) { RhythmImageMouseDown(x, y); };
  RhythmImage->OnMouseMove = [this](int x, int y) { RhythmImageMouseMove(x, y); };
  RhythmImage->OnMouseUp = [this](int x, int y) { RhythmImageMouseUp(x, y); };
  m_Envelope.Redraw();
  // The starting envelope goes into the last state, from which the first recorded step is taken.
  m_State.pEnvelope = EnvelopeState();
  Image1->SetPictureFollowsSize(true);
  Image1->OnPictureResized = [this] { DrawWave(); };
  Image1->OnMouseDown = [this](int x, int y) { WaveMouseDown(x, y); };
  Image1->OnMouseMove = [this](int x, int y) { WaveMouseMove(x, y); };
  Image1->OnMouseUp = [this](int x, int y) { WaveMouseUp(x, y); };
  Image1->OnWheel = [this](int x, double dSteps, bool bSideways) { WaveWheel(x, dSteps, bSideways); };
  // The signal also comes when code changes the bar's value, not just when the user drags it;
  // setting the value it already has emits nothing.
  connect(WaveScrollBar, &QScrollBar::valueChanged, this, [this](int iFirst) {
    m_View.ScrollTo(iFirst);
    ShowView();
  });

  connect(NewShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_Z)}), &QAction::triggered, this, [this] { UndoClick(); });
  connect(NewShortcut(this, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}),
          &QAction::triggered, this, [this] { RedoClick(); });
  // Ctrl+= is added because many keyboards have the plus sign on that key with Shift.
  connect(NewShortcut(this, {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}), &QAction::triggered, this,
          [this] { ZoomClick(2); });
  connect(NewShortcut(this, {QKeySequence::ZoomOut}), &QAction::triggered, this, [this] { ZoomClick(0.5); });
  connect(NewShortcut(this, {QKeySequence(Qt::Key_Home)}), &QAction::triggered, this, [this] { WholeSoundClick(); });
  LoopAction = NewShortcut(this, {QKeySequence(Qt::Key_L)});
  LoopAction->setText(QStringLiteral("&Loop"));
  LoopAction->setCheckable(true);
  // Toggled follows each change of the check mark, whether by key, by menu or by setChecked in
  // code.
  connect(LoopAction, &QAction::toggled, this, [this] { LoopClick(); });
  PlayBtn->addAction(LoopAction);
  PreviewAction = NewShortcut(this, {QKeySequence(Qt::Key_P)});
  PreviewAction->setText(QStringLiteral("P&review"));
  PreviewAction->setCheckable(true);
  connect(PreviewAction, &QAction::toggled, this, [this] { PreviewClick(); });
  PlayBtn->addAction(PreviewAction);
  // With a zero interval the timer fires when control is back in the event loop; starting it again
  // before then still gives one timeout.
  m_PreviewTimer.setSingleShot(true);
  m_PreviewTimer.setInterval(0);
  connect(&m_PreviewTimer, &QTimer::timeout, this, [this] { RenderPreview(); });
  for (QRadioButton* pItem : ModulationItems)
    connect(pItem, &QRadioButton::toggled, this, [this](bool bOn) {
      // Picking another item toggles two buttons, the old one off and the new one on; reacting to
      // "on" alone asks for the preview once.
      if (bOn) SchedulePreview();
    });
  for (QLineEdit* pEdit : {PeriodEdit, MaxDelayEdit, TimeDeviationEdit, MagnDeviationEdit})
    connect(pEdit, &QLineEdit::textChanged, this, [this] { SchedulePreview(); });
  // Qt fills the button's context menu from the actions added to it, here Loop and Preview.
  PlayBtn->setContextMenuPolicy(Qt::ActionsContextMenu);
  setAcceptDrops(true);
  // This only sets the pace; the timer is not started here.
  m_PlayPositionTimer.setInterval(kPlayPositionMs);
  connect(&m_PlayPositionTimer, &QTimer::timeout, this, [this] { PlayPositionTick(); });
}

// The sound is stopped before it goes: the device reads its samples until then.
TForm1::~TForm1() {
  // Members are destroyed after this body has run, so the signals still exist while they are being
  // stopped.
  StopPreview();
  if (m_pSignal) m_pSignal->Stop();
}

bool TForm1::event(QEvent* pEvent) {
  if (pEvent->type() == QtWomDoneEvent::EventType()) {
    const auto* pNotice = static_cast<QtWomDoneEvent*>(pEvent);
    Dispatch(pNotice->Message(), pNotice->WaveOut());
    return true;
  }
  return TForm1Controls::event(pEvent);
}

void TForm1::Dispatch(unsigned int uMessage, HWAVEOUT hWaveOut) {
  if (uMessage != MM_WOM_DONE) return;
  // Without the test for a null hWaveOut, a notice carrying no handle would match a signal whose
  // own handle is null.
  if (m_pSignal && hWaveOut && hWaveOut == m_pSignal->GetWaveOut()) MMWomDone();
}

void TForm1::resizeEvent(QResizeEvent* pEvent) {
  TForm1Controls::resizeEvent(pEvent);
  FormResize();
}

void TForm1::FormResize() { AlignControls(); }

// close() sends a close event that closeEvent may ignore, for example on Cancel, so the window can
// still be open when this returns.
void TForm1::ExitButtonClick() { close(); }
