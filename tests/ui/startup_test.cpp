// CAppCorvane's start-up: discovery on loopback first, "Pages", the upload server, the
// message socket, the single instance, a refused socket, and the application commands.
#include "ui/app_corvane.h"

#include "app/doc_corvane.h"
#include "app/msg_socket.h"
#include "app/print_task.h"
#include "app/udp_server.h"
#include "platform/file_system.h"
#include "platform/settings_store.h"
#include "support/event_loop.h"
#include "support/loopback_tcp_client.h"
#include "support/modal_driver.h"
#include "support/recording_message_sink.h"
#include "support/recording_system_actions.h"
#include "support/scripted_file_dialogs.h"
#include "support/test_environment.h"
#include "support/utf16_bytes.h"
#include "support/widget_application.h"
#include "ui/main_frame.h"
#include "ui/qt_file_dialogs.h"
#include "ui_fixture.h"
#include "uploadserver/tcp_server1.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QLockFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cerrno>
#include <dlfcn.h>
#include <sys/socket.h>

namespace {

// While set, every datagram socket the program asks for is refused, as when the system has
// none left.
std::atomic<bool> gRefuseDatagramSockets{false};

}  // namespace

// Replaces the C library's socket for the whole test program. The real function is looked up once
// with RTLD_NEXT and used for every request except datagram sockets while gRefuseDatagramSockets
// is set. Masking type with 0xF drops flags such as SOCK_NONBLOCK and SOCK_CLOEXEC, so flagged
// requests are caught too. EMFILE is the error for a process that has no descriptors left.
extern "C" int socket(int domain, int type, int protocol)
{
    static const auto next = reinterpret_cast<int (*)(int, int, int)>(dlsym(RTLD_NEXT, "socket"));
    if (gRefuseDatagramSockets.load() && (type & 0xF) == SOCK_DGRAM) {
        errno = EMFILE;
        return -1;
    }
    return next(domain, type, protocol);
}

namespace corvane_test {
namespace {

constexpr uint8_t kDiscoveryOctet = 72;

std::u16string Text(const std::string& utf8) { return CString::FromUtf8(utf8).str(); }

// SetUp prepares only the widget application and the discovery setting. Each test builds and
// starts its own CAppCorvane on server_.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureWidgetApplication();
        // Discovery stays on loopback: the start-up reads it from the settings store.
        ASSERT_TRUE(StoreLoopbackDiscovery(kDiscoveryOctet));
    }

    // Returns the texts of all shown messages, in order.
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> texts;
        for (const ShownMessage& m : sink_.Shown()) texts.push_back(m.text);
        return texts;
    }

    RecordingMessageSink sink_;
    RecordingSystemActions actions_;
    CUDPServer server_;
};

// After start-up both discovery addresses are the loopback key, Pages exists, and Config.ini holds
// language 1.
TEST_F(StartupTest, StartsWithLoopbackDiscoveryPagesUploadServerAndMessageSocket)
{
    CAppCorvane app(server_);
    EXPECT_EQ(GetCorvaneApp(), &app);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(server_.GetDiscoveryAddress(), LoopbackKey(kDiscoveryOctet));
    EXPECT_EQ(server_.GetServerDiscoveryAddress(), LoopbackKey(kDiscoveryOctet));
    EXPECT_TRUE(FolderExists(CString::FromUtf8(ProgramDir() + "Pages")));
    EXPECT_EQ(ReadFile(ProgramDir() + "Config.ini"), "language=1;\r\n");

    // The message socket is also published through GetMsgSocket and is bound to a nonzero port
    // chosen by the system.
    ASSERT_NE(app.GetMessageSocket(), nullptr);
    EXPECT_EQ(GetMsgSocket(), app.GetMessageSocket());
    CString address;
    UINT port = 0;
    ASSERT_TRUE(app.GetMessageSocket()->GetSockName(address, port));
    EXPECT_NE(port, 0u);

    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    // The program directory holds no fonts: the operator is told once.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find(u"fshz.fnt"), std::u16string::npos);

    // "UpdateFile" from a companion program lists the file.
    const std::string job = ScratchDir() + "a.plt";
    ASSERT_TRUE(WriteFile(job, "IN;PU0,0;PD400,0;"));
    // The companion's message is UTF-16 text in braces, sent to the message socket's port. The job
    // appears only once the event loop has handled the datagram.
    ASSERT_TRUE(SendLoopbackDatagram(Utf16Bytes(u"{UpdateFile=" + Text(job) + u"}"), static_cast<uint16_t>(port)));
    EXPECT_TRUE(RunEventLoopUntil([&] { return app.GetDocument()->FindJobByPath(CString::FromUtf8(job)) != nullptr; }));

    // The upload server listens (the connection is not accepted before the end: no event
    // loop runs again).
    EXPECT_TRUE(LoopbackTcpClient(10003).IsConnected());

    // ExitInstance withdraws the globally published message socket.
    app.ExitInstance();
    EXPECT_EQ(GetMsgSocket(), nullptr);
}

// The file argument follows a -nograb option. It is found only after the event loop runs, and by
// then it is loaded.
TEST_F(StartupTest, AFileArgumentIsListedAndLoadedOnceTheEventLoopRuns)
{
    const std::string job = ScratchDir() + "arg.plt";
    ASSERT_TRUE(WriteFile(job, "IN;PU0,0;PD400,200;"));
    CAppCorvane app(server_);
    ASSERT_TRUE(app.InitInstance({u"-nograb", CString::FromUtf8(job)}));
    CPrintTask* listed = nullptr;
    ASSERT_TRUE(RunEventLoopUntil([&] { return (listed = app.GetDocument()->FindJobByPath(CString::FromUtf8(job))); }));
    EXPECT_TRUE(listed->IsTaskLoaded());
}

// A message sink that keeps a message about `file` open as a modal box does, running the event
// loop while a client of the upload server connects and waits for its lists.
class ServingWhileOpenSink : public CMessageSink {
public:
    // Installs itself as the message sink for its own lifetime and removes itself on destruction.
    explicit ServingWhileOpenSink(std::u16string file) : file_(std::move(file)) { SetMessageSink(this); }
    ~ServingWhileOpenSink() override { SetMessageSink(nullptr); }

    // Messages not naming the file return at once. For one that does, a client connects to the
    // upload server and reads up to "<FILEa,0>"; finding "<FILEc>" in that text means the server
    // answered while the message was open. Every message is answered with IDOK.
    int Show(const CString& text, const CString&, UINT) override
    {
        shown.push_back(text.str());
        if (text.str().find(file_) == std::u16string::npos) return IDOK;
        LoopbackTcpClient client(kUploadServerPort);
        servedWhileOpen = client.IsConnected() &&
                          client.TakeTextUpTo(u"<FILEa,0>").find(u"<FILEc>") != std::u16string::npos;
        return IDOK;
    }

    std::vector<std::u16string> shown;
    bool servedWhileOpen = false;

private:
    std::u16string file_;
};

// Both cases, a missing file and one of arbitrary bytes, must be told once. The message must come
// only after InitInstance returns, while clients of the upload server are still served.
TEST_F(StartupTest, AFileArgumentThatCannotBeLoadedIsToldOnceAfterStartUpWhileClientsAreServed)
{
    struct Case {
        const char* name;
        std::string content;  // empty: the file is missing
    };
    const Case cases[] = {{"missing", ""}, {"random bytes", std::string("\x01\x9f\xfe\x00\x7fzq\x03", 8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path from its index: start-0.plt and start-1.plt.
        const std::string path = ScratchDir() + "start-" + std::to_string(&c - cases) + ".plt";
        // Empty content leaves the file unwritten, so it is missing.
        if (!c.content.empty()) {
            ASSERT_TRUE(WriteFile(path, c.content));
        }
        const std::u16string file = Text(path);
        ServingWhileOpenSink sink(file);
        CAppCorvane app(server_);
        ASSERT_TRUE(app.InitInstance({CString(file.c_str())}));
        const auto told = [&] {
            return std::count_if(sink.shown.begin(), sink.shown.end(),
                                 [&](const std::u16string& t) { return t.find(file) != std::u16string::npos; });
        };
        // A count of zero right after InitInstance shows that the message waits for the event
        // loop.
        EXPECT_EQ(told(), 0) << "told before the start-up was over";
        ASSERT_TRUE(RunEventLoopUntil([&] { return told() > 0; }));
        EXPECT_TRUE(sink.servedWhileOpen) << "no client was served while the message was open";
        EXPECT_EQ(told(), 1);
        app.ExitInstance();
    }
}

// A lock already held on Corvane.lock, beside the settings store, makes InitInstance fail. It
// shows one message, builds no frame, and leaves the upload server's socket invalid.
TEST_F(StartupTest, ASecondInstanceEndsBeforeAnyWindow)
{
    const QString lockPath =
        QFileInfo(QString::fromStdString(SettingsStorePath())).absolutePath() + QStringLiteral("/Corvane.lock");
    QLockFile running(lockPath);
    ASSERT_TRUE(running.tryLock(0));
    CAppCorvane app(server_);
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"程序已经运行！"});
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    EXPECT_EQ(CTCPServer1::GetGlobalServer()->m_hSocket, INVALID_SOCKET);
}

TEST_F(StartupTest, WithoutADatagramSocketTheStartUpTellsAndGoesOn)
{
    CAppCorvane app(server_);
    // The refusal covers only InitInstance and is lifted before any assertion can end the test.
    gRefuseDatagramSockets = true;
    const BOOL started = app.InitInstance({});
    gRefuseDatagramSockets = false;
    ASSERT_TRUE(started);
    // With no datagram socket there is no message socket. The failure is told with an empty
    // caption, and the upload server, which uses a stream socket, still listens on 10003.
    EXPECT_EQ(app.GetMessageSocket(), nullptr);
    ASSERT_FALSE(sink_.Shown().empty());
    EXPECT_EQ(sink_.Shown().back().text, u"创建通讯端口失败！");
    EXPECT_EQ(sink_.Shown().back().caption, u"");
    EXPECT_TRUE(LoopbackTcpClient(10003).IsConnected());
}

TEST_F(StartupTest, CommandsOpenChosenFilesHelpAndPowerOffThroughTheirInterfaces)
{
    CAppCorvane app(server_);
    ASSERT_TRUE(app.InitInstance({}));
    const std::string job = ScratchDir() + "chosen.plt";
    ASSERT_TRUE(WriteFile(job, "IN;PU0,0;PD400,0;"));
    ScriptedFileDialogs dialogs;
    // The first scripted choice is empty, as from a cancelled dialog, and lists nothing; the
    // second lists the chosen file.
    dialogs.ScriptChoice({});  // cancelled
    dialogs.ScriptChoice({CString::FromUtf8(job)});
    app.OnFileOpen();
    EXPECT_EQ(app.GetDocument()->GetJobList().Count(), 0);
    app.OnFileOpen();
    EXPECT_NE(app.GetDocument()->FindJobByPath(CString::FromUtf8(job)), nullptr);
    EXPECT_EQ(dialogs.titles.back(), CString(u"Open"));
    // The document filter comes first and all files second, joined by ";;".
    EXPECT_EQ(dialogs.filters.back(), CString(u"Format(*.hpgl;*.dxf;*.prn;*.plt;*.pmd;*.hpg;*.prt;*.ctm;*.p*;) "
                                              u"(*.hpgl *.dxf *.prn *.plt *.pmd *.hpg *.prt *.ctm *.p*);;所有文件 (*)"));

    ASSERT_TRUE(WriteFile(ProgramDir() + "help.pdf", "%PDF"));
    app.OnHelp();
    // ShutdownComputer returns 1. Like OnHelp, it goes through the system actions, which record
    // both calls in order.
    EXPECT_EQ(app.ShutdownComputer(), 1);
    EXPECT_EQ(actions_.Calls(), (std::vector<std::u16string>{u"OpenDocument " + Text(ProgramDir()) + u"help.pdf",
                                                              u"PowerOff"}));
    app.OnLanguageEnglish();
    EXPECT_EQ(GetProfileInt(u"lang", u"lang1", 0), 2);
}

// The Open picker shows the document filter by its name and lists the files its patterns
// take, whatever their letter case; all files is the second filter.
TEST_F(StartupTest, TheOpenPickerListsTheFilesOfTheDocumentFilter)
{
    // Five of the seven files match the patterns: *.p* takes c.P12, and b.HPGL matches despite its
    // upper case. f.txt and g are left out.
    const std::string folder = ScratchDir() + "plots";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.plt", "b.HPGL", "c.P12", "d.dxf", "e.prn", "f.txt", "g"})
        ASSERT_TRUE(WriteFile(folder + "/" + name, "IN;"));
    QStringList listed, filters;
    WhenModal([&](QWidget& widget) {
        auto* picker = qobject_cast<QFileDialog*>(&widget);
        ASSERT_NE(picker, nullptr);
        filters = picker->nameFilters();
        picker->setDirectory(QString::fromStdString(folder));
        // The picker's list view child named listView holds the rows read below.
        auto* view = picker->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        const auto names = [&] {
            QStringList out;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                out << view->model()->index(row, 0, root).data().toString();
            out.sort();
            return out;
        };
        // The folder is read on the model's own thread: wait until it is listed (what was
        // listed is checked below, also when fewer came).
        static_cast<void>(QTest::qWaitFor([&] { return names().size() >= 5; }, 10000));
        listed = names();
    });
    QtFileDialogs pickers;
    std::vector<CString> paths;
    // The handler never accepts the picker, so OpenFiles returns false with no path.
    EXPECT_FALSE(pickers.OpenFiles(u"Open", CDocCorvane::DocumentFileFilter(), paths));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Format(*.hpgl;*.dxf;*.prn;*.plt;*.pmd;*.hpg;*.prt;*.ctm;*.p*;) "
                                                   "(*.hpgl *.dxf *.prn *.plt *.pmd *.hpg *.prt *.ctm *.p*)"),
                                    QStringLiteral("所有文件 (*)")}));
    EXPECT_EQ(listed, (QStringList{"a.plt", "b.HPGL", "c.P12", "d.dxf", "e.prn"}));
}

// The document's dialogs open over the frame: the program settings for 32827, the pen modes
// for 32835.
TEST_F(StartupTest, TheDocumentsSettingsCommandsOpenTheirDialogs)
{
    CAppCorvane app(server_);
    ASSERT_TRUE(app.InitInstance({}));
    CDocCorvane* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);

    std::vector<std::string> opened;
    const auto cancel = [&](QWidget& dialog) {
        opened.push_back(dialog.metaObject()->className());
        EXPECT_EQ(dialog.parentWidget(), app.GetMainFrame());
        static_cast<QDialog&>(dialog).reject();
    };
    // A handler is registered before each command. Each handler records the dialog's class, checks
    // that its parent is the frame, and rejects it so the command returns.
    WhenModal(cancel);
    doc->OnGlobalSettings();
    WhenModal(cancel);
    doc->OnPenToolSettings();
    EXPECT_EQ(opened, (std::vector<std::string>{"CDlgDirSet", "CDlgPenMode"}));
    app.ExitInstance();
}

}  // namespace
}  // namespace corvane_test
