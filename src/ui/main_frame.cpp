// CMainFrame: building the main window and handling its timers, tray icon and close question.
#include "ui/main_frame.h"

#include "app/doc_corvane.h"
#include "app/string_table.h"
#include "app/udp_server.h"
#include "fonts/plot_font_lib.h"
#include "hpgl/binary_polyline_list.h"
#include "platform/message_box.h"
#include "platform/system_actions.h"
#include "platform/popup_menu.h"
#include "ui/app_commands.h"
#include "ui/command_ids.h"
#include "ui/document_commands.h"
#include "ui/qt_text.h"
#include "ui/frame_panes.h"
#include "ui/qt_text.h"
#include "ui/true_color_tool_bar.h"
#include "ui/view_graphic.h"
#include "uploadserver/tcp_client1.h"
#include "uploadserver/tcp_server1.h"
#include "uploadserver/upload_messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QKeySequence>
#include <QShortcut>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace {

// Builds the main window and routes its commands, timers, tray clicks and close requests. Create
// makes the tool bar, five status panes, tray icon, shortcuts, fonts, the broadcast listener and
// the splitter panes. It then registers the frame as the main message target and as the document's
// status-text callback, and the destructor undoes both. Commands go to an ordered list of targets:
// the document's commands, then the app's, then the preview while it lives. StartTimers runs the
// auto-print tick at once and every 2000 ms, and after 3000 ms tries once to start the machine
// link.
constexpr int kStatusPaneCount = 5;

// The program's icon: a cutting mat with a knife line, drawn here so no image file is needed.
QIcon ProgramIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x6f, 0xb2));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(2, 2, 28, 28, 5, 5);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(8, 24, 24, 8);
    painter.drawEllipse(QPoint(8, 24), 2, 2);
    return QIcon(pixmap);
}

}  // namespace

// kProgramVersion carries its own leading space, so nothing is put between the title and the
// version.
QString MainFrameTitle() { return ResText(StringId::kFrameTitle) + QString::fromUtf16(kProgramVersion); }

UpperRowColumns UpperRowColumnWidths(int clientWidth, int handleWidth)
{
    UpperRowColumns columns;
    // Two handles separate three columns. Example: width 1200, handles 5 gives room 1190, machine
    // list 150, rest 1040, panel clamp(890,0,300)=300, job list 740. Width 500 gives room 490,
    // rest 340, panel 190, job list 150. Width 200 gives panel 0 and a job list of only 40.
    const int room = std::max(0, clientWidth - 2 * handleWidth);
    columns.machineList = std::min(kMachineListWidth, room);
    const int rest = room - columns.machineList;
    columns.controlPanel = std::clamp(rest - kMinJobListWidth, 0, kControlPanelWidth);
    columns.jobList = rest - columns.controlPanel;
    return columns;
}

// The listener's callback ends the program when another controller asks it to give way.
CMainFrame::CMainFrame(CUDPServer& server, CDocCorvane& doc, int32_t language)
    : CWnd(Delivery::GuiThread), server_(server), doc_(doc), language_(language),
      broadcastListener_([this] { RequestQuit(); }), messages_(doc, Delivery::ByHand),
      documentCommands_(std::make_unique<DocumentCommands>(doc)), appCommands_(std::make_unique<AppCommands>(*this))
{
    // Order matters: OnCommand and CommandState ask the document's commands before the app's.
    AddCommandTarget(documentCommands_.get());
    AddCommandTarget(appCommands_.get());
    // The tips of the notifications stop timer 2009 while they are open.
    messages_.pauseAutoPrint = [this] {
        if (autoPrintTimer_) autoPrintTimer_->stop();
    };
    messages_.resumeAutoPrint = [this] {
        if (autoPrintTimer_) autoPrintTimer_->start(kAutoPrintIntervalMs);
    };
    messages_.shutdownComputer = [] { GetSystemActions().PowerOff(); };
    // The default tick; SetAutoPrintTick may replace it before the timers start.
    autoPrintTick_ = [this] { doc_.RunAutoPrintTick(); };
    setWindowTitle(MainFrameTitle());
    setWindowIcon(ProgramIcon());
}

CMainFrame::~CMainFrame()
{
    // The target is cleared only if it is still this frame, so a registration made by another
    // frame is kept.
    if (GetMainMessageTarget() == this) SetMainMessageTarget(nullptr);
    // The callback captures this, so it is dropped before the frame goes away.
    doc_.showStatusText = nullptr;
    // The panes go after this part of the frame: the preview must not reach its target list.
    disconnect(previewGone_);
    if (trayIcon_) trayIcon_->hide();
    CBinaryPolyLineList::ReleasePen();
}

bool CMainFrame::Create()
{
    toolBar_ = CreateFrameToolBar(this);
    // Without a tool bar, Create stops before building anything else.
    if (!toolBar_) return false;
    addToolBar(Qt::TopToolBarArea, toolBar_);
    // There is no menu bar; the app menu opens from the tool bar button or the tray icon.
    setMenuBar(nullptr);

    auto* bar = new QStatusBar(this);
    // Pane 0 stretches in the normal area and the other four sit on the right as permanent
    // widgets. ShowStatusText finds pane 0 by its object name, so the name pattern must stay.
    for (int i = 0; i < kStatusPaneCount; ++i) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        if (i == 0)
            bar->addWidget(pane, 1);
        else
            bar->addPermanentWidget(pane);
    }
    setStatusBar(bar);

    CreateTrayIcon();
    CreateShortcuts();
    PlotFontLib::LoadGlobalFontLib();
    PlotFontLibArray::GetGlobalFontLib()->LoadGlobalFontLib();
    // Another controller may hold the port (or a machine on this host); the frame goes on
    // without the listener then, as it always has.
    broadcastListener_.CreateListener();

    // The panes exist before the frame becomes the message target and before the document may
    // write status text.
    CreateClient();
    SetMainMessageTarget(this);
    doc_.showStatusText = [this](const CString& text) { ShowStatusText(text); };
    return true;
}

void CMainFrame::ShowStatusText(const CString& text)
{
    // Before Create has made the status bar, the text is dropped.
    if (auto* pane = findChild<QLabel*>(QStringLiteral("StatusPane0"))) pane->setText(QString::fromStdU16String(text.str()));
}

void CMainFrame::CreateTrayIcon()
{
    trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
    // The tip is cut to kTrayTipMaxChars (127) characters.
    trayIcon_->setToolTip(QString::fromStdU16String(LoadResString(StringId::kTrayTip).str()).left(kTrayTipMaxChars));
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A context click opens the app menu at the cursor. A trigger toggles the window, and
        // every other activation reason is ignored.
        if (reason == QSystemTrayIcon::Context) {
            const QPoint at = QCursor::pos();
            ShowAppMenu(CPoint(at.x(), at.y()));
            return;
        }
        if (reason != QSystemTrayIcon::Trigger) return;
        // A minimised window counts as hidden, so a trigger restores it rather than hiding it.
        if (isVisible() && !isMinimized()) {
            hide();
        } else {
            BringToFront();
        }
    });
    // The icon is shown only where a tray exists; changeEvent checks for this before hiding a
    // minimised window.
    if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon_->show();
}

void CMainFrame::CreateShortcuts()
{
    const auto bind = [this](const QKeySequence& keys, int id) {
        auto* shortcut = new QShortcut(keys, this);
        // Shortcuts take the same OnCommand path as tool bar buttons.
        connect(shortcut, &QShortcut::activated, this, [this, id] { OnCommand(id); });
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN);
    bind(QKeySequence(Qt::Key_F1), ID_HELP);
}

void CMainFrame::ShowAppMenu(CPoint at)
{
    const auto checked = [this](int id) {
        const std::optional<CommandButtonState> state = CommandState(id);
        // A command that no target knows, or one that is not checked, gets a plain item.
        return state && state->checked ? MF_CHECKED : MF_STRING;
    };
    // The item texts are the commands' strings (their first line).
    const auto text = [](int id) {
        const CString command = LoadResString(static_cast<uint32_t>(id));
        // For example "Help\nShows help" gives "Help", and a string without a line break is used
        // whole.
        const int lineBreak = command.Find(u'\n');
        return lineBreak < 0 ? command : command.Left(lineBreak);
    };
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_HELP, text(ID_HELP));
    menu.AppendMenu(MF_STRING, ID_APP_ABOUT, text(ID_APP_ABOUT));
    menu.AppendMenu(MF_SEPARATOR, 0, CString());
    menu.AppendMenu(checked(ID_LANGUAGE_CHINESE), ID_LANGUAGE_CHINESE, text(ID_LANGUAGE_CHINESE));
    menu.AppendMenu(checked(ID_LANGUAGE_ENGLISH), ID_LANGUAGE_ENGLISH, text(ID_LANGUAGE_ENGLISH));
    // Thai is chosen in "Config.ini" only: a line that cannot be chosen says so, checked while
    // Thai runs and neither other language has been chosen since.
    const bool thaiRuns = language_ == kLanguageThai && checked(ID_LANGUAGE_CHINESE) == MF_STRING &&
                          checked(ID_LANGUAGE_ENGLISH) == MF_STRING;
    // The Thai line has id 0 and is greyed, so choosing it posts no command.
    menu.AppendMenu(MF_GRAYED | (thaiRuns ? MF_CHECKED : MF_STRING), 0, LoadResString(StringId::kLanguageThaiNote));
    menu.AppendMenu(MF_SEPARATOR, 0, CString());
    menu.AppendMenu(MF_STRING, ID_CLEAR_ARP_CACHE, text(ID_CLEAR_ARP_CACHE));
    menu.AppendMenu(MF_SEPARATOR, 0, CString());
    menu.AppendMenu(MF_STRING, ID_APP_EXIT_FRAME, text(ID_APP_EXIT_FRAME));
    // The chosen item comes back through OnMessage as WM_COMMAND.
    menu.TrackPopupMenu(0, at.x, at.y, this);
}

void CMainFrame::ShowAppMenuUnderButton()
{
    // Falls back to the frame's top-left corner when there is no tool bar or button. Otherwise the
    // menu opens at the app menu button's bottom-left corner.
    QPoint at = mapToGlobal(QPoint(0, 0));
    if (toolBar_) {
        if (QWidget* button = toolBar_->widgetForAction(toolBar_->CommandButton(ID_APP_MENU)))
            at = button->mapToGlobal(QPoint(0, button->height()));
    }
    ShowAppMenu(CPoint(at.x(), at.y()));
}

void CMainFrame::CreateClient()
{
    outerSplitter_ = new QSplitter(Qt::Vertical, this);
    outerSplitter_->setObjectName(QStringLiteral("OuterSplitter"));
    innerSplitter_ = new QSplitter(Qt::Horizontal, outerSplitter_);
    innerSplitter_->setObjectName(QStringLiteral("InnerSplitter"));
    innerSplitter_->addWidget(CreateFramePane(FramePane::MachineList, innerSplitter_, doc_));
    innerSplitter_->addWidget(CreateFramePane(FramePane::JobList, innerSplitter_, doc_));
    innerSplitter_->addWidget(CreateFramePane(FramePane::ControlPanel, innerSplitter_, doc_));
    outerSplitter_->addWidget(innerSplitter_);
    outerSplitter_->addWidget(CreateFramePane(FramePane::Graphic, outerSplitter_, doc_));
    // The preview answers its commands on the main tool bar for as long as it lives.
    if (auto* preview = outerSplitter_->findChild<CViewGraphic*>(QString::fromLatin1(CViewGraphic::kObjectName))) {
        CommandTarget* target = preview;
        AddCommandTarget(target);
        previewGone_ = connect(preview, &QObject::destroyed, this, [this, target] { RemoveCommandTarget(target); });
    }
    // The upper row and the outer columns keep their sizes when the window changes size;
    // the job list and the preview take the change.
    outerSplitter_->setStretchFactor(0, 0);
    outerSplitter_->setStretchFactor(1, 1);
    innerSplitter_->setStretchFactor(0, 0);
    innerSplitter_->setStretchFactor(1, 1);
    innerSplitter_->setStretchFactor(2, 0);
    // The filter lays the panes out on every resize of the client area.
    outerSplitter_->installEventFilter(this);
    setCentralWidget(outerSplitter_);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == outerSplitter_ && event->type() == QEvent::Resize)
        LayoutPanes(outerSplitter_->width(), outerSplitter_->height());
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::LayoutPanes(int clientWidth, int clientHeight)
{
    if (!layoutReady_) {
        // Only the first layout sets the row heights. For example, height 700 with handle 5 gives
        // 200 for the upper row and 495 for the preview.
        outerSplitter_->setSizes({kUpperRowHeight, std::max(0, clientHeight - kUpperRowHeight - outerSplitter_->handleWidth())});
        // These first widths can be overridden at once below when the client is wide enough.
        innerSplitter_->setSizes({kMachineListWidth, kJobListWidth, kControlPanelWidth});
        layoutReady_ = true;
    }
    // At 480 pixels or less, the columns keep their current sizes.
    if (clientWidth <= kColumnLayoutMinWidth) return;
    const UpperRowColumns columns = UpperRowColumnWidths(clientWidth, innerSplitter_->handleWidth());
    innerSplitter_->setSizes({columns.machineList, columns.jobList, columns.controlPanel});
}

void CMainFrame::StartTimers()
{
    linkStartTimer_ = new QTimer(this);
    linkStartTimer_->setSingleShot(true);
    connect(linkStartTimer_, &QTimer::timeout, this, [this] { OnTimer(kLinkStartTimerId); });
    linkStartTimer_->start(kLinkStartDelayMs);

    // The first tick runs at once instead of waiting 2000 ms.
    OnTimer(kAutoPrintTimerId);
    autoPrintTimer_ = new QTimer(this);
    connect(autoPrintTimer_, &QTimer::timeout, this, [this] { OnTimer(kAutoPrintTimerId); });
    autoPrintTimer_->start(kAutoPrintIntervalMs);
}

void CMainFrame::OnTimer(int timerId)
{
    if (timerId == kAutoPrintTimerId) {
        if (autoPrintTick_) autoPrintTick_();
        return;
    }
    if (timerId != kLinkStartTimerId) return;
    if (linkStartTimer_) linkStartTimer_->stop();
    // Another controller was heard: this program is giving way (its box may still be open),
    // so it must not start a link of its own.
    if (broadcastListener_.GetSeenTickMs() != 0) return;
    // The listener is closed before the link thread starts.
    broadcastListener_.Close();
    server_.StartMachineLinkThread();
}

void CMainFrame::RequestQuit()
{
    quitRequested_ = true;
    // The exit is queued, so the current handler, such as closeEvent, finishes first.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void CMainFrame::BringToFront()
{
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void CMainFrame::AddCommandTarget(CommandTarget* target)
{
    // Null pointers and duplicates are ignored, so each target is asked once per command.
    if (target && std::find(commandTargets_.begin(), commandTargets_.end(), target) == commandTargets_.end())
        commandTargets_.push_back(target);
}

void CMainFrame::RemoveCommandTarget(CommandTarget* target)
{
    // Removes every copy; a target that is absent leaves the list unchanged.
    commandTargets_.erase(std::remove(commandTargets_.begin(), commandTargets_.end(), target), commandTargets_.end());
}

bool CMainFrame::OnCommand(int id)
{
    // A command may run a modal dialog in which targets come and go: the targets are those
    // of the moment the command started, each looked up again before it is asked.
    const std::vector<CommandTarget*> targets = commandTargets_;
    for (CommandTarget* target : targets) {
        if (std::find(commandTargets_.begin(), commandTargets_.end(), target) == commandTargets_.end()) continue;
        if (target->OnCommand(id)) return true;
    }
    return false;
}

std::optional<CommandButtonState> CMainFrame::CommandState(int id) const
{
    // No command runs here, so the live list is walked directly; the first target with a state
    // wins.
    for (const CommandTarget* target : commandTargets_)
        if (std::optional<CommandButtonState> state = target->CommandState(id)) return state;
    return std::nullopt;
}

void CMainFrame::OnClearArpCache()
{
    if (!GetSystemActions().ClearArpCache()) AfxMessageBox(LoadResString(StringId::kArpCacheNotCleared), MB_OK | MB_ICONWARNING);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The event is ignored first, so anything but Yes leaves the window open.
    event->ignore();
    if (MessageBox(LoadResString(StringId::kAskCloseProgram), kApplicationCaption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // The upload server's listener is closed before the program quits.
    CTCPServer1::GetGlobalServer()->Close();
    event->accept();
    RequestQuit();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Hidden only while the tray icon shows: without it a hidden window could not be
    // brought back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon_ && trayIcon_->isVisible())
        QTimer::singleShot(0, this, [this] { hide(); });
}

void CMainFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        // wParam carries the command id.
        OnCommand(static_cast<int>(wParam));
        return;
    }
    messages_.OnMessage(message, wParam, lParam);
}
