// Every window, dialog, property page, list header and menu of the program, in each language,
// as the program shows them: no text is cut off or wider than its place, and no two places
// of one window show one text for two different texts (the same window in another language
// tells them apart). The walk itself is shown to catch a text made too long on purpose.
#include "text_fit.h"

#include "app/doc_corvane.h"
#include "app/list_lines.h"
#include "app/list_rows.h"
#include "app/print_task.h"
#include "app/string_table.h"
#include "app/udp_server.h"
#include "machinelink/machine_protocol.h"
#include "machinelink/net_machine.h"
#include "platform/critical_section.h"
#include "platform/popup_menu.h"
#include "support/event_loop.h"
#include "support/modal_driver.h"
#include "support/recording_message_sink.h"
#include "support/recording_system_actions.h"
#include "support/scripted_popup_menu.h"
#include "support/test_environment.h"
#include "support/widget_application.h"
#include "ui/about_dlg.h"
#include "ui/app_corvane.h"
#include "ui/command_ids.h"
#include "ui/dlg_dir_set.h"
#include "ui/dlg_input_password.h"
#include "ui/dlg_list_cl.h"
#include "ui/dlg_mach_info.h"
#include "ui/dlg_mach_param.h"
#include "ui/dlg_modify_curve_sp_index.h"
#include "ui/dlg_modify_prt_times.h"
#include "ui/dlg_other_auto_dir.h"
#include "ui/dlg_pen_mode.h"
#include "ui/dlg_recgnise_loop.h"
#include "ui/dlg_wait1.h"
#include "ui/job_dialog_widgets.h"
#include "ui/lan_search_block.h"
#include "ui/list_ctrl_cl.h"
#include "ui/main_frame.h"
#include "ui/param_record.h"
#include "ui/program_dir_set_host.h"
#include "ui/property_sheet.h"
#include "ui/qt_popup_menu.h"
#include "ui/view_file_list.h"
#include "ui/view_mach_list.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace corvane_test {
namespace {

constexpr uint8_t kDiscoveryOctet = 76;
constexpr uint8_t kMachineOctet = 9;

// The lines, one a line, as the test's failure message shows them.
std::string Joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// ----- The walk itself, on widgets with texts made too long on purpose -----

// A text far wider than any place below gives it.
const QString kTooLong = QStringLiteral("A text made far too long for where it stands on purpose");

struct CheckerCase {
    const char* name;
    // Makes a window whose one text is text.
    std::function<QWidget*(const QString& text)> make;
};

QWidget* InFixedWidth(QWidget* child)
{
    child->setFixedWidth(120);
    return child;
}

const CheckerCase kCheckerCases[] = {
    {"label", [](const QString& t) { return InFixedWidth(new QLabel(t)); }},
    {"button", [](const QString& t) { return InFixedWidth(new QPushButton(t)); }},
    {"check box", [](const QString& t) { return InFixedWidth(new QCheckBox(t)); }},
    {"group title", [](const QString& t) { return InFixedWidth(new QGroupBox(t)); }},
    {"tab",
     [](const QString& t) {
         auto* tabs = new QTabWidget;
         tabs->addTab(new QWidget, QStringLiteral("One"));
         tabs->addTab(new QWidget, t);
         return InFixedWidth(tabs);
     }},
    {"header",
     [](const QString& t) {
         auto* view = new QTreeView;
         auto* model = new QStandardItemModel(0, 1, view);
         model->setHorizontalHeaderLabels({t});
         view->setModel(model);
         view->setColumnWidth(0, 100);
         return view;
     }},
    {"drop-down item",
     [](const QString& t) {
         auto* combo = new QComboBox;
         combo->addItems({QStringLiteral("One"), t});
         return InFixedWidth(combo);
     }},
    {"list cell",
     [](const QString& t) {
         auto* list = new CListCtrlCl;
         list->InsertColumn(0, QStringLiteral("No."), Qt::AlignLeft, 100);
         list->InsertItem(0, t);
         return list;
     }},
    // The second column is wide enough for the text, but its pane ends about 45 px into it.
    {"list cell past its pane's edge",
     [](const QString& t) {
         auto* list = new CListCtrlCl;
         list->InsertColumn(0, QStringLiteral("No."), Qt::AlignLeft, 100);
         list->InsertColumn(1, QStringLiteral("Two"), Qt::AlignLeft, 600);
         list->InsertItem(0, QStringLiteral("1"));
         list->SetItemText(0, 1, t);
         list->setFixedWidth(150);
         return list;
     }},
    {"header past its pane's edge",
     [](const QString& t) {
         auto* view = new QTreeView;
         auto* model = new QStandardItemModel(0, 2, view);
         model->setHorizontalHeaderLabels({QStringLiteral("One"), t});
         view->setModel(model);
         view->setColumnWidth(0, 100);
         view->setColumnWidth(1, 600);
         view->setFixedWidth(150);
         return view;
     }},
};

class TextCheckerTest : public ::testing::TestWithParam<CheckerCase> {
protected:
    TextCheckerTest() { EnsureWidgetApplication(); }
};

TEST_P(TextCheckerTest, FindsTheTextMadeTooLongAndNothingInTheShortOne)
{
    for (const QString& text : {QStringLiteral("Short"), kTooLong}) {
        std::unique_ptr<QWidget> window(GetParam().make(text));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QStringList misfits = Misfits(WalkShownTexts(*window));
        if (text == kTooLong) {
            ASSERT_EQ(misfits.size(), 1) << Joined(misfits);
            EXPECT_TRUE(misfits[0].contains(kTooLong)) << misfits[0].toStdString();
        } else {
            EXPECT_EQ(Joined(misfits), "") << GetParam().name;
        }
    }
}

void PrintTo(const CheckerCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Widgets, TextCheckerTest, ::testing::ValuesIn(kCheckerCases));

TEST(TextChecker, FindsANameMadeTooLongInTheParameterListAndTwoTextsMadeOne)
{
    EnsureWidgetApplication();
    ParamRecord records[2];
    records[0].name = CString(u"Feed speed");
    records[1].name = CString(u"Feed overlap");
    CDlgListCL dialog(records, 2, 125, QStringLiteral("Other settings"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const std::vector<ShownText> before = WalkShownTexts(dialog);
    EXPECT_EQ(Joined(Misfits(before)), "");

    // The dialog was sized for its names: a name made too long afterwards does not fit.
    dialog.List()->SetItemText(1, 1, kTooLong);
    const QStringList misfits = Misfits(WalkShownTexts(dialog));
    ASSERT_EQ(misfits.size(), 1) << Joined(misfits);
    EXPECT_TRUE(misfits[0].contains(kTooLong));

    // Two names that read alike while the same window in another language tells them apart.
    dialog.List()->SetItemText(1, 1, QStringLiteral("Feed speed"));
    const QStringList same = SameTextForDifferentTexts(WalkShownTexts(dialog), before);
    ASSERT_EQ(same.size(), 1) << Joined(same);
    EXPECT_TRUE(same[0].contains(QStringLiteral("Feed overlap")));
    EXPECT_EQ(Joined(SameTextForDifferentTexts(before, before)), "");
}

// The walk measures in the fonts the real window draws with: under X without a desktop's
// theme Qt gives widgets "Sans Serif" at 9 points, as the offscreen platform does, and Thai
// and Chinese texts are drawn in the fonts scripts/setup-deps installs.
TEST(TextChecker, MeasuresInTheFontsTheWindowDrawsWith)
{
    EnsureWidgetApplication();
    const QFont font = QApplication::font();
    EXPECT_EQ(font.family(), QStringLiteral("Sans Serif"));
    EXPECT_EQ(font.pointSize(), 9);
    const QStringList families = QFontDatabase::families();
    ASSERT_TRUE(families.contains(QStringLiteral("Garuda"))) << "fonts-tlwg-garuda-ttf is not installed";
    ASSERT_TRUE(families.contains(QStringLiteral("WenQuanYi Zen Hei"))) << "fonts-wqy-zenhei is not installed";
    const auto drawnIn = [&](const QString& text) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList used;
        for (const QGlyphRun& run : layout.glyphRuns()) used << run.rawFont().familyName();
        return used;
    };
    EXPECT_EQ(drawnIn(QString::fromUtf8("สถานะ")), QStringList{QStringLiteral("Garuda")});
    EXPECT_EQ(drawnIn(QString::fromUtf8("状态")), QStringList{QStringLiteral("WenQuanYi Zen Hei")});
}

// ----- Every window of the program in each language -----

// Runs the program in one language with its window shown, as the operator starts it.
class ProgramRun {
public:
    explicit ProgramRun(int32_t language)
    {
        EXPECT_TRUE(WriteFile(ProgramDir() + "Config.ini", "language=" + std::to_string(language) + ";\r\n"));
        EXPECT_TRUE(StoreLoopbackDiscovery(kDiscoveryOctet));
        app_ = std::make_unique<CAppCorvane>(server_);
        started_ = app_->InitInstance({}) != FALSE;
        if (started_) started_ = QTest::qWaitForWindowExposed(app_->GetMainFrame());
        SetPopupMenuPresenter(&menus_);
    }
    ~ProgramRun()
    {
        SetPopupMenuPresenter(nullptr);
        app_->ExitInstance();
        app_.reset();
        SetStringLanguage(kLanguageChinese);
    }

    bool Started() const { return started_; }
    CMainFrame& Frame() { return *app_->GetMainFrame(); }
    CDocCorvane& Doc() { return *app_->GetDocument(); }
    CUDPServer& Server() { return server_; }

    // A machine of the link's table with its row in the machine list, checked and selected:
    // a cutting machine with the other-parameters block, or a magnet machine of firmware 1;
    // online, on the loopback address key (network byte order), in the job state given.
    NET_Machine& AddMachine(bool cuttingType, uint32_t key = LoopbackKey(kMachineOctet), int32_t jobState = 0)
    {
        const uint8_t mac[6] = {2, 0, 0, 0, 0, static_cast<uint8_t>(ntohl(key))};
        const uint8_t id[12] = {'W', 'I', 'N', 'D', 'O', 'W', 'S', '-', 'R', 'E', 'A', 'D'};
        auto* machine = new NET_Machine(key, mac, id);
        machine->online = 1;
        machine->jobState = jobState;
        machine->firmwareVersion = cuttingType ? 21 : 1;
        machine->machineKind = cuttingType ? 0x02 : 0;
        machine->extraBlockReceived = cuttingType ? 1 : 0;
        EXPECT_EQ(server_.AddMachineSorted(machine), 1);
        MachineListRows* rows = Doc().GetMachineRows();
        const int row = rows->AppendMachineRow(u"", machine);
        {
            CSingleLock hold(&server_.GetLock(), TRUE);
            rows->SetRowTexts(row, MachineColumnTexts(*machine));
        }
        rows->SetRowChecked(row, 1);
        rows->SelectRow(row);
        return *machine;
    }

private:
    RecordingMessageSink sink_;
    RecordingSystemActions actions_;
    QtPopupMenuPresenter menus_;
    CUDPServer server_;
    std::unique_ptr<CAppCorvane> app_;
    bool started_ = false;
};

// What a window case gives: the walk of each window it opened, by name.
using Walks = std::map<std::string, std::vector<ShownText>>;

// Walks the next popup menu that opens while the caller runs it, and closes it.
void WhenMenu(Walks& walks, const std::string& name)
{
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, &walks, name] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        walks[name] = WalkMenuTexts(*menu);
        menu->close();
        timer->deleteLater();
    });
    timer->start();
}

// Shows dialog over the frame, walks it and closes it.
void WalkDialog(Walks& walks, const std::string& name, QDialog& dialog)
{
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << name;
    walks[name] = WalkShownTexts(dialog);
    dialog.close();
}

// Clicks button in the machine settings dialog and walks the sheet it opens: on its first show,
// then every page; the sheet keeps the size it was first shown in.
void WalkSheetOf(Walks& walks, const std::string& name, CDlgMachInfo& settings, const char* button)
{
    bool opened = false;
    WhenModal([&](QWidget& widget) {
        opened = true;
        auto& sheet = dynamic_cast<CPropertySheet&>(widget);
        walks[name + " on first show"] = WalkShownTexts(sheet);
        const QSize firstSize = sheet.size();
        auto* tabs = sheet.findChild<QTabWidget*>();
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            walks[name + " page " + std::to_string(i)] = WalkShownTexts(sheet);
        }
        EXPECT_EQ(sheet.size(), firstSize) << name << ": the sheet was sized for all its pages before it was shown";
        sheet.reject();
    });
    Click(settings, button);
    EXPECT_TRUE(opened) << name;
}

// The job list's state cells that cut their text off and show it whole as their tip.
int StateCellsShownByTip(const std::vector<ShownText>& walk)
{
    int cells = 0;
    for (const ShownText& shown : walk)
        cells += shown.where.startsWith(QStringLiteral("QTreeView#JobListPane cell")) &&
                 shown.where.endsWith(QStringLiteral(",%1").arg(JobColumn::kState)) && shown.toolTipShowsWhole;
    return cells;
}

// The main window with a job in every state the job list shows, a machine idle and one running
// a job, at the default width and at the smallest size the frame allows, and its three menus.
// The running machine's address, 127.100.100.9, has ten digits, as a shop's 192.168.1.100.
void MainWindow(ProgramRun& run, Walks& walks)
{
    run.AddMachine(true);
    run.AddMachine(true, htonl((127u << 24) | (100u << 16) | (100u << 8) | 9u), kJobPrinting);
    CDocCorvane& doc = run.Doc();
    const auto list = [&](const std::string& name, const std::function<void(CPrintTask&)>& set) {
        const std::string path = ScratchDir() + name;
        EXPECT_TRUE(WriteFile(path, "IN;PU0,0;PD4000,0,4000,4000;"));
        auto* job = new CPrintTask(CString::FromUtf8(path).GetString());
        EXPECT_EQ(job->LoadPrintTaskFile(), 1);
        set(*job);
        EXPECT_EQ(doc.AddJobToList(job, -1), 1);
    };
    list("running.plt", [](CPrintTask& job) {
        job.runState = CPrintTask::kRunning;
        job.progressPercent = 45.5;
    });
    list("paused.plt", [](CPrintTask& job) { job.runState = CPrintTask::kPaused; });
    list("resumable.plt", [](CPrintTask& job) { job.resumeMark = 12.5; });
    // A job being prepared shows its stage and percent.
    for (const uint32_t stage : {StringId::kStagePaginating, StringId::kStageReadingPage, StringId::kStageGeometry})
        list("preparing" + std::to_string(stage) + ".plt", [stage](CPrintTask& job) {
            job.preparingStage = stage;
            job.preparingPercent = 100;
        });
    for (int reason = static_cast<int>(DispatchRefusal::kNotLoaded);
         reason <= static_cast<int>(DispatchRefusal::kOverAvailableMemory); ++reason)
        list("refused" + std::to_string(reason) + ".plt",
             [reason](CPrintTask& job) { job.dispatchRefusal = static_cast<DispatchRefusal>(reason); });
    // A file that fails to load is listed with the reason.
    const std::string bad = ScratchDir() + "unreadable.plt";
    EXPECT_TRUE(WriteFile(bad, std::string("\x01\xfe\x7f\x80garbage", 11)));
    run.Doc().OnOpenDocumentAsJob(CString::FromUtf8(bad));
    QApplication::processEvents();

    CMainFrame& frame = run.Frame();
    walks["at the default width"] = WalkShownTexts(frame);
    frame.resize(0, 0);
    EXPECT_TRUE(RunEventLoopUntil([&] { return frame.size() == frame.minimumSize(); }, 2000));
    // Shrunk to its smallest, the window squeezes its panes below the widths they were laid out
    // for, and the operator scrolls them.
    walks["at the smallest size"] = WalkShownTexts(frame, PaneEdge::kScrolls);
    frame.resize(kStartupWidth, kStartupHeight + kStartupExtraHeight);
    // At the default width the state column takes the room the list leaves and says every
    // refusal whole; narrower, its cells show the whole text as their tip.
    EXPECT_EQ(StateCellsShownByTip(walks["at the default width"]), 0);
    EXPECT_GT(StateCellsShownByTip(walks["at the smallest size"]), 0);

    WhenMenu(walks, "application menu");
    frame.ShowAppMenuUnderButton();
    auto* jobs = dynamic_cast<CViewFileList*>(frame.findChild<QWidget*>(QStringLiteral("JobListPane")));
    auto* machines = dynamic_cast<CViewMachList*>(frame.findChild<QWidget*>(QStringLiteral("MachineListPane")));
    ASSERT_NE(jobs, nullptr);
    ASSERT_NE(machines, nullptr);
    WhenMenu(walks, "job menu");
    QTest::mouseClick(jobs->viewport(), Qt::RightButton, Qt::NoModifier, jobs->visualRect(jobs->Model().index(0, 1)).center());
    WhenMenu(walks, "machine menu");
    QTest::mouseClick(machines->viewport(), Qt::RightButton, Qt::NoModifier,
                      machines->visualRect(machines->Model().index(0, 1)).center());
}

// The program's settings and its other auto folders, the password prompt, the wait box with
// each of its texts, and the About box.
void ProgramDialogs(ProgramRun& run, Walks& walks)
{
    CMainFrame& frame = run.Frame();
    {
        ProgramDirSetHost host(run.Doc());
        NetworkLanBackend lan(run.Server());
        CDlgDirSet settings(run.Doc(), host, lan, &frame);
        WalkDialog(walks, "program settings", settings);
    }
    CDlgOtherAutoDir folders(run.Doc(), &frame);
    WalkDialog(walks, "other auto folders", folders);
    CDlgInputPassword password(&frame);
    WalkDialog(walks, "password", password);
    CAboutDlg about(&frame);
    WalkDialog(walks, "about", about);
    CDlgWait1 wait(&frame);
    for (uint32_t text : {StringId::kLanSearchingLocal, StringId::kLanSearching, StringId::kLanAssigning}) {
        wait.SetText(LoadResString(text));
        wait.Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&wait));
        QApplication::processEvents();
        walks["wait box " + std::to_string(text)] = WalkShownTexts(wait);
    }
    wait.Hide();
}

// The machine settings dialog and every sheet and list it opens, on a cutting machine (the
// Z-axis page and the other-parameters list) or a magnet machine.
void MachineDialogs(ProgramRun& run, Walks& walks, bool cuttingType)
{
    NET_Machine& machine = run.AddMachine(cuttingType);
    CDlgMachInfo settings(run.Server(), &machine, &run.Doc().penToolSettings, &run.Frame());
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    walks["machine settings"] = WalkShownTexts(settings);
    WalkSheetOf(walks, "cutting sheet", settings, "cuttingSettings");
    WalkSheetOf(walks, "ink-jet sheet", settings, "jetSettings");
    WalkSheetOf(walks, "tool sheet", settings, "spSettings");
    if (cuttingType) {
        bool opened = false;
        WhenModal([&](QWidget& list) {
            opened = true;
            walks["other settings"] = WalkShownTexts(list);
            static_cast<QDialog&>(list).reject();
        });
        Click(settings, "otherParams");
        EXPECT_TRUE(opened);
    }
    settings.close();
    MachineParams limits{};
    CDlgMachParam limitsDialog(&limits, &run.Frame());
    WalkDialog(walks, "machine limits", limitsDialog);
}

// The pen and job dialogs of the document, the job list and the preview.
void JobDialogs(ProgramRun& run, Walks& walks)
{
    CMainFrame& frame = run.Frame();
    const PenModeSettings& pens = run.Doc().penToolSettings;
    CDlgPenMode penModes(pens, &frame);
    WalkDialog(walks, "pen modes", penModes);
    CDlgRecgniseLoop recognise(pens, &frame);
    WalkDialog(walks, "contour recognition", recognise);
    const SpRoles roles{0, 1, 2, 3, 0, 1, 2, 3};
    for (const std::optional<SpRoles>& machineRoles : {std::optional<SpRoles>(roles), std::optional<SpRoles>()}) {
        const std::string with = machineRoles ? " with tools" : "";
        CDlgModifyCurveSPIndex curve(3, machineRoles, PenColoursFrom(pens, 1), &frame);
        WalkDialog(walks, "change lines" + with, curve);
        CDlgModifyCurveSPIndexBatch batch(machineRoles, PenColoursFrom(pens, 1), &frame);
        WalkDialog(walks, "change lines at once" + with, batch);
    }
    CDlgModifyPrtTimes copies(2, &frame);
    WalkDialog(walks, "copies", copies);
    CDlgSelPage page(0, &frame);
    WalkDialog(walks, "page", page);
}

struct WindowCase {
    const char* name;
    std::function<void(ProgramRun&, Walks&)> open;
};

const WindowCase kWindowCases[] = {
    {"MainWindow", MainWindow},
    {"ProgramDialogs", ProgramDialogs},
    {"CuttingMachineDialogs", [](ProgramRun& run, Walks& walks) { MachineDialogs(run, walks, true); }},
    {"MagnetMachineDialogs", [](ProgramRun& run, Walks& walks) { MachineDialogs(run, walks, false); }},
    {"JobDialogs", JobDialogs},
};

struct LanguageCase {
    const char* name;
    int32_t language;
    // The language whose walk of the same windows tells two texts apart.
    int32_t reference;
};

const LanguageCase kLanguages[] = {
    {"Chinese", kLanguageChinese, kLanguageEnglish},
    {"English", kLanguageEnglish, kLanguageChinese},
    {"Thai", kLanguageThai, kLanguageChinese},
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

Walks WalkIn(const WindowCase& windows, int32_t language)
{
    Walks walks;
    ProgramRun run(language);
    EXPECT_TRUE(run.Started());
    if (run.Started()) windows.open(run, walks);
    return walks;
}

class WindowsReadWholeTest : public ::testing::TestWithParam<std::tuple<WindowCase, LanguageCase>> {
protected:
    WindowsReadWholeTest() { EnsureWidgetApplication(); }
};

TEST_P(WindowsReadWholeTest, EveryTextFitsAndDistinctTextsStayDistinct)
{
    const auto& [windows, language] = GetParam();
    const Walks walks = WalkIn(windows, language.language);
    const Walks reference = WalkIn(windows, language.reference);
    ASSERT_FALSE(walks.empty());
    for (const auto& [name, walk] : walks) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(walk.empty());
        const QStringList misfits = Misfits(walk);
        EXPECT_TRUE(misfits.isEmpty()) << Joined(misfits);
        const auto other = reference.find(name);
        ASSERT_NE(other, reference.end());
        const QStringList same = SameTextForDifferentTexts(walk, other->second);
        EXPECT_TRUE(same.isEmpty()) << Joined(same);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsReadWholeTest,
                         ::testing::Combine(::testing::ValuesIn(kWindowCases), ::testing::ValuesIn(kLanguages)),
                         [](const ::testing::TestParamInfo<std::tuple<WindowCase, LanguageCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// ----- The program's language in Qt's own dialogs and in the language menu -----

class ProgramLanguageTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    ProgramLanguageTest() { EnsureWidgetApplication(); }
};

TEST_P(ProgramLanguageTest, QtsOwnDialogsSpeakItWhereQtShipsATranslation)
{
    const QString lookIn = QStringLiteral("Look in:");
    const auto fileDialogText = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    {
        ProgramRun run(GetParam().language);
        ASSERT_TRUE(run.Started());
        if (GetParam().language == kLanguageChinese) {
            ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qt_zh_CN.qm")))
                << "qt6-translations-l10n is not installed";
            EXPECT_NE(fileDialogText(), lookIn);
            EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        } else {
            // Qt's texts are English; Qt ships no Thai translation.
            EXPECT_EQ(fileDialogText(), lookIn);
        }
    }
    EXPECT_EQ(fileDialogText(), lookIn) << "the translation ends with the program";
}

TEST_P(ProgramLanguageTest, TheLanguageMenuChecksTheLanguageThatRunsAndSaysWhereThaiIsChosen)
{
    ProgramRun run(GetParam().language);
    ASSERT_TRUE(run.Started());
    ScriptedPopupMenu menus;
    run.Frame().ShowAppMenu(CPoint(0, 0));
    ASSERT_EQ(menus.Shown().size(), 1u);
    std::map<std::u16string, UINT> flags;
    for (const ShownMenuItem& item : menus.Shown()[0].items) flags[item.text] = item.flags;
    const std::u16string thai = LoadResString(StringId::kLanguageThaiNote).str();
    ASSERT_EQ(flags.count(thai), 1u);
    EXPECT_TRUE(flags[thai] & MF_GRAYED);
    EXPECT_EQ((flags[thai] & MF_CHECKED) != 0, GetParam().language == kLanguageThai);
    EXPECT_EQ((flags[LoadResString(ID_LANGUAGE_CHINESE).str()] & MF_CHECKED) != 0, GetParam().language == kLanguageChinese);
    EXPECT_EQ((flags[LoadResString(ID_LANGUAGE_ENGLISH).str()] & MF_CHECKED) != 0, GetParam().language == kLanguageEnglish);
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramLanguageTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane_test
