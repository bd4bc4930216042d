// The main window: start-up (single copy, relaunched copy), the busy and
// ready states with the lamp, the views, Exit, and a real relaunched
// process carrying a job through to its output files.

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocalServer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "app/ui/AboutDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/QtServices.h"
#include "job/ProjectFile.h"
#include "job/RelaunchLine.h"
#include "viewer/ui/ViewerWindow.h"
#include "widgets/CommandBar.h"

using namespace tallowby;

namespace {

struct FakePrompter : Prompter {
    QStringList texts;
    QStringList titles;
    QList<Icon> icons;
    Answer message(const QString& text, Buttons, Icon icon, const QString& title) override {
        texts << text;
        titles << title;
        icons << icon;
        return Answer::Ok;
    }
};
// The file dialogs answer from a script: a path (the user chose it) or
// nothing (the user cancelled); every request is kept.
struct FakeDialogs : FileDialogs {
    QList<std::optional<QString>> answers;
    QList<FileDialogRequest> requests;
    QStringList kinds; // "open" or "save"
    std::optional<FileChoice> answer(const FileDialogRequest& r, const char* kind) {
        requests << r;
        kinds << kind;
        if (answers.isEmpty() || !answers.first()) {
            if (!answers.isEmpty()) answers.removeFirst();
            return std::nullopt;
        }
        QString path = *answers.takeFirst();
        return FileChoice{path, QFileInfo(path).fileName()};
    }
    std::optional<FileChoice> open(const FileDialogRequest& r) override { return answer(r, "open"); }
    std::optional<FileChoice> save(const FileDialogRequest& r) override { return answer(r, "save"); }
};
struct FakeProcess : ProcessControl {
    QStringList started;
    int exits = 0;
    std::function<void()> atExit; // what the test looks at as the process would end
    bool startSelf(const QString& t, const QString&) override {
        started << t;
        return true;
    }
    QString takeHandedSecret() override { return {}; }
    void exitNow(int) override {
        ++exits;
        if (atExit) atExit();
    }
};
// The run reads it on its own thread, the window on its.
struct FakeClock : Clock {
    double t = 0;
    std::mutex mutex;
    double seconds() override {
        std::lock_guard lock(mutex);
        return t += 0.001;
    }
};
struct FakeLock : InstanceLock {
    bool free = true;
    QList<bool> calls;
    bool acquire(bool relaunched) override {
        calls << relaunched;
        return relaunched || free;
    }
};

// The relay scripted: what a later start sends, and whether a running copy takes it.
struct FakeRelay : FileRelay {
    Receiver receiver;
    QStringList sent;
    bool taken = true;
    bool listen(Receiver r) override {
        receiver = std::move(r);
        return true;
    }
    bool send(const QString& path) override {
        sent << path;
        return taken;
    }
};

class TestMain : public MainWindow {
  public:
    using MainWindow::MainWindow;
    QStringList dialogs;
    // A button the user presses in the next modal dialog, by object name.
    QString press;
    // Sees every status text as it is set.
    std::function<void(const QString&)> onStatus;

    void setStatusText(const QString& text) override {
        MainWindow::setStatusText(text);
        if (onStatus) onStatus(text);
    }

  protected:
    int execModal(QDialog& d) override {
        dialogs << d.windowTitle();
        if (!press.isEmpty()) {
            if (auto* button = d.findChild<QPushButton*>(press)) button->click();
            press.clear();
        }
        return 0;
    }
};

struct FakeLinks : LinkOpener {
    QList<QUrl> opened;
    void open(const QUrl& url) override { opened << url; }
};

// A content dump with a byte that is not UTF-8 in its second link's title.
void writeDamagedDump(const QString& path) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "<RDF xmlns:d=\"http://purl.org/dc/elements/1.0/\">\n"
           "<ExternalPage about=\"http://one.example/\"><d:Title>one</d:Title></ExternalPage>\n"
           "<ExternalPage about=\"http://two.example/\"><d:Title>Caf\xE9</d:Title></ExternalPage>\n"
           "<ExternalPage about=\"http://three.example/\"><d:Title>three</d:Title></ExternalPage>\n"
           "</RDF>\n";
}

// The job the kind check hands over for that dump, with repair on.
RelaunchData repairingJob(const QString& dump, const QString& output) {
    RelaunchData d;
    d.job.dumpKind = DumpKind::Content;
    d.job.dumpPath = dump.toStdString();
    d.job.outputPath = output.toStdString();
    d.job.fields = {{"link_id", ""}, {"url", ""}, {"title", ""}};
    d.placement = {0, 0, 640, 480};
    d.summaryFilter = "No";
    d.summarySplitFile = "No";
    d.reason = "ISCONTENT";
    d.job.repair = true;
    return d;
}

// The argument as the hand-over passes it: the line without its leading blank.
QString relaunchArgument(const RelaunchData& d) {
    const std::string line = buildRelaunchLine(d, 96);
    return QString::fromStdString(line.substr(line.find_first_not_of(' ')));
}

// A child copy of the program kept to itself: no screen, and its lock and
// relay in folder rather than the user's.
QProcessEnvironment isolatedEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", folder);
    env.insert("XDG_RUNTIME_DIR", folder);
    return env;
}

int countLines(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// A content dump of our own with `links` links and no Topic: big enough
// (200,000 links) to be still running when a test acts on it.
void writeLinksDump(const QString& path, int links) {
    std::string body;
    for (int i = 1; i <= links; ++i)
        body += "<ExternalPage about=\"http://" + std::to_string(i) + ".example/\"><d:Title>t" +
                std::to_string(i) + "</d:Title></ExternalPage>\n";
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "<RDF xmlns:d=\"http://purl.org/dc/elements/1.0/\">\n" << body << "</RDF>\n";
}

// The program's own executable started with a relaunch line, as the
// hand-over starts it; its run ends in the modal summary, so it is ended once
// `output` holds `rows` lines or the time is up. The lines it holds then.
int runRelaunched(const QString& folder, const QString& argument, const QString& output, int rows) {
    QProcess program;
    program.setProcessEnvironment(isolatedEnvironment(folder)); // its own instance lock
    program.start(QString(qgetenv("TALLOWBY_BINARY_DIR")) + "/tallowby", {argument});
    if (!program.waitForStarted(10000)) return -1;
    QElapsedTimer t;
    t.start();
    while (countLines(output) < rows && t.elapsed() < 30000)
        QTest::qWait(50);
    program.kill();
    program.waitForFinished(5000);
    return countLines(output);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    FakePrompter prompter;
    FakeDialogs dialogs;
    FakeProcess process;
    FakeClock clock;
    FakeLock lock;
    std::unique_ptr<QTemporaryDir> configDir; // where dir.dat is kept: fresh for every test
    std::unique_ptr<TestMain> w;

    CommandBar* commands() const { return w->findChild<CommandBar*>("commands"); }
    CommandTool* tool(const char* band, const char* key) { return commands()->band(band)->tool(key); }
    QWidget* jobPart(const char* name) const { return w->jobWindow()->findChild<QWidget*>(name); }
    JobWindow* job() const { return w->jobWindow(); }
    QString dirDat() const { return configDir->filePath("dir.dat"); }
    void click(const char* band, const char* key) { commands()->click(tool(band, key)); }
    // The job's check or run goes on a thread of its own: waits for its end
    // and for what the windows do then.
    bool jobIdle() {
        QElapsedTimer t;
        t.start();
        while (job()->isRunning() && t.elapsed() < 60000)
            QTest::qWait(2);
        return !job()->isRunning();
    }
    // Waits until the running job has written rows.
    bool jobWriting() {
        QElapsedTimer t;
        t.start();
        while (job()->currentCounts().recordsFound == 0 && job()->isRunning() && t.elapsed() < 30000)
            QTest::qWait(1);
        return job()->currentCounts().recordsFound > 0 && job()->isRunning();
    }

  private slots:
    void init() {
        prompter = FakePrompter();
        process = FakeProcess();
        lock = FakeLock();
        dialogs = FakeDialogs();
        configDir = std::make_unique<QTemporaryDir>();
        w = std::make_unique<TestMain>(prompter, dialogs, process, clock, lock, configDir->path());
    }
    void cleanup() { w.reset(); }

    void startUpEntersTheJobView() {
        QCOMPARE(w->windowTitle(), QString("Morrowgate - Tallowby"));
        QVERIFY(w->start(""));
        QCOMPARE(w->windowTitle(), QString("Tallowby"));
        QCOMPARE(lock.calls, QList<bool>{false});
        QCOMPARE(w->view(), MainWindow::View::Job);
        QVERIFY(w->lampIsGreen());
        QCOMPARE(w->findChild<QLabel*>("statusLabel")->text(), QString(""));
        QCOMPARE(commands()->band("tbar")->currentChildBand()->key(), QString("mParse"));
        QVERIFY(tool("mTask", "mNewPrj")->enabled());
        QVERIFY(!tool("mTask", "mLoadFromFile")->enabled());
        QRect area = w->screen()->availableGeometry();
        QVERIFY(w->width() <= area.width() && w->height() <= area.height());
        QVERIFY(prompter.texts.isEmpty());
    }

    void secondCopyEndsWithItsMessage() {
        lock.free = false;
        QVERIFY(!w->start(""));
        QCOMPARE(prompter.texts,
                 QStringList{QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                             " already opened."});
    }

    void relaunchedCopySkipsTheCheck() {
        lock.free = false;
        QVERIFY(w->start("/apdumhs >dn> 1 >dn> x >dn> y >dn>  >dn>  >dn>  >dn> 0 >dn> 0 >dn> 0 >dn> 0 >dn> 0 "
                         ">dn> 0 >dn> 0 >dn> 0 >dn> 0 >dn> No >dn> No >dn> nothing"));
        QVERIFY(w->relaunched());
        QVERIFY(prompter.texts.isEmpty());
    }

    // A later start with a file passes it to the running copy and ends
    // quietly; without a file, or when no copy takes it, it says that the
    // program runs. A relaunched copy is no later start.
    void secondStartWithAFile_data() {
        QTest::addColumn<QString>("argument"); // "FILE": an existing file's path
        QTest::addColumn<bool>("taken");       // a running copy takes what is sent
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("message");
        QTest::newRow("file, taken") << "FILE" << true << true << false;
        QTest::newRow("file, no answer") << "FILE" << false << true << true;
        QTest::newRow("no argument") << "" << true << false << true;
        QTest::newRow("no such file") << "/no/such/file.txt" << true << false << true;
        QTest::newRow("database URI, taken") << "URI" << true << true << false;
    }
    void secondStartWithAFile() {
        QFETCH(QString, argument);
        QFETCH(bool, taken);
        QFETCH(bool, sent);
        QFETCH(bool, message);
        QTemporaryDir dir;
        QFile file(dir.filePath("t.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Named relative to where the second start runs.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        if (argument == "FILE") argument = " t.txt";
        // A URI means the same wherever the start runs: it goes as it is.
        const QString uri = "postgresql://u:pw@/dmoz?host=" + dir.path();
        if (argument == "URI") argument = " " + uri;

        FakeRelay relay;
        relay.taken = taken;
        w->setFileRelay(&relay);
        lock.free = false;
        QVERIFY(!w->start(argument));
        QCOMPARE(relay.sent,
                 sent ? QStringList{argument.contains(uri) ? uri : dir.filePath("t.txt")} : QStringList{});
        QVERIFY2(!relay.receiver, "a copy that ends listens for nothing");
        QCOMPARE(prompter.texts,
                 message ? QStringList{QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                                       " already opened."}
                         : QStringList{});
    }

    void relaunchedCopySendsNothingAndListens() {
        FakeRelay relay;
        w->setFileRelay(&relay);
        lock.free = false;
        QVERIFY(w->start(relaunchArgument(RelaunchData{})));
        QVERIFY(relay.sent.isEmpty());
        QVERIFY(relay.receiver);
        QVERIFY(prompter.texts.isEmpty());
    }

    // The relaunch line of a job that mends its dump, read as the program
    // reads its arguments, runs the job with repair on: the line's last item
    // is empty, and the blank before it belongs to the separator.
    void repairSurvivesTheRelaunch() {
        QTemporaryDir dir;
        writeDamagedDump(dir.filePath("damaged.u8"));
        const RelaunchData d = repairingJob(dir.filePath("damaged.u8"), dir.filePath("o.txt"));
        QVERIFY(w->start(argumentTextOf({"tallowby", relaunchArgument(d)})));
        QVERIFY(w->relaunched());
        w->finishStart();
        QVERIFY(jobIdle());
        QVERIFY(job()->findChild<QCheckBox*>("repairCheck")->isChecked());
        QVERIFY2(prompter.texts.isEmpty(), qPrintable(prompter.texts.join(" | ")));
        QCOMPARE(w->dialogs, QStringList{"Summary"});
        QCOMPARE(job()->summary().status, RunStatus::Done);
        QCOMPARE(job()->summary().recordsFound, std::uint64_t(3));
        QCOMPARE(countLines(dir.filePath("o.txt")), 3);
    }

    void commandBarState_data() {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("lampOnly");
        QTest::addColumn<bool>("viewerCall");
        QTest::addColumn<bool>("toolsEnabled");
        QTest::addColumn<QList<bool>>("available"); // child bands 0, 1, 2 of tbar
        QTest::newRow("job busy") << false << false << false << false << QList<bool>{true, false, false};
        QTest::newRow("viewer busy") << false << false << true << false << QList<bool>{false, true, false};
        QTest::newRow("ready") << true << false << false << true << QList<bool>{true, true, true};
        QTest::newRow("lamp only") << false << true << false << true << QList<bool>{true, true, true};
    }
    void commandBarState() {
        QFETCH(bool, ready);
        QFETCH(bool, lampOnly);
        QFETCH(bool, viewerCall);
        QFETCH(bool, toolsEnabled);
        QFETCH(QList<bool>, available);
        QVERIFY(w->start(""));
        if (lampOnly)
            w->setLamp(ready ? Lamp::Ready : Lamp::Busy);
        else if (ready)
            w->setCommandState(CommandState::Ready);
        else
            w->setCommandState(viewerCall ? CommandState::ViewerBusy : CommandState::JobBusy);
        QCOMPARE(w->lampIsGreen(), ready);
        // A lamp-only call leaves the tools as the job view set them.
        if (!lampOnly)
            for (CommandTool* t : commands()->allTools())
                if (!t->isSeparator())
                    QVERIFY2(t->enabled() == toolsEnabled, qPrintable(t->band()->key() + "/" + t->key()));
        if (lampOnly) QVERIFY(tool("toolbar", "mParse")->enabled());
        CommandBand* tbar = commands()->band("tbar");
        QList<bool> got;
        for (int p = 0; p < 3; ++p)
            got << tbar->childBand(p)->available();
        QCOMPARE(got, available);
        // Any busy caller keeps the job's inputs and PARSE out of reach, but
        // STOP shows for the job window's own calls only, never for a viewer
        // that loads.
        const bool busy = !ready && !lampOnly;
        QCOMPARE(jobPart("inputsFrame")->isEnabled(), !busy);
        QCOMPARE(jobPart("stopFrame")->isVisibleTo(w->jobWindow()), busy && !viewerCall);
    }

    // A file loading into the viewer is no job: STOP stays hidden, and a
    // STOP that reached the job window anyway does nothing.
    void viewerLoadLeavesStopToTheJob() {
        QTemporaryDir dir;
        QFile text(dir.filePath("t.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("a\tb\r\nc\td\r\n");
        text.close();
        QVERIFY(w->start(""));
        int scans = 0;
        w->onStatus = [&](const QString& status) {
            if (status != "Scanning file...") return;
            ++scans;
            QVERIFY(!jobPart("stopFrame")->isVisibleTo(job()));
            QVERIFY2(!jobPart("inputsFrame")->isEnabled(), "no PARSE while the viewer loads");
            QVERIFY(!w->lampIsGreen());
            job()->stop();
        };
        w->openFile(text.fileName());
        QCOMPARE(scans, 1);
        QVERIFY(jobPart("inputsFrame")->isEnabled());
        QCOMPARE(w->viewer()->lineCount(), std::uint64_t(2));
        QVERIFY2(prompter.texts.isEmpty(), "no question: there is nothing to stop");
        QVERIFY(process.started.isEmpty());
        QCOMPARE(process.exits, 0);
        QVERIFY(w->dialogs.isEmpty());
    }

    // STOP is the job's: the ready state that ends a viewer's load gives
    // back the inputs the load took, and leaves STOP as the job had it.
    void viewerReadyLeavesStopAsItWas() {
        QVERIFY(w->start(""));
        w->setCommandState(CommandState::ViewerBusy);
        w->setCommandState(CommandState::Ready);
        QVERIFY(!jobPart("stopFrame")->isVisibleTo(w->jobWindow()));
        QVERIFY(jobPart("inputsFrame")->isEnabled());
        w->setCommandState(CommandState::JobBusy);
        w->setCommandState(CommandState::ViewerBusy);
        w->setCommandState(CommandState::Ready);
        QVERIFY(jobPart("stopFrame")->isVisibleTo(w->jobWindow()));
    }

    void readyAgainEnablesEveryCommandWhateverTheView() {
        QVERIFY(w->start(""));
        w->setCommandState(CommandState::JobBusy);
        w->setCommandState(CommandState::Ready);
        QVERIFY(tool("mTask", "mLoadFromFile")->enabled());
    }

    void viewsFollowCommandsAndChildBands() {
        QVERIFY(w->start(""));
        commands()->click(tool("toolbar", "mView"));
        QCOMPARE(w->view(), MainWindow::View::Viewer);
        QCOMPARE(commands()->band("tbar")->currentChildBand()->key(), QString("mView"));
        QVERIFY(!tool("mTask", "mSavePrj")->enabled());
        QVERIFY(tool("mTask", "mLoadFromFile")->enabled());
        QVERIFY2(tool("toolbar", "mSavePrj")->enabled(), "other bands keep their state");

        commands()->click(tool("mHelp", "mIntroduction"));
        QCOMPARE(w->view(), MainWindow::View::Introduction);
        QCOMPARE(commands()->band("tbar")->currentChildBand()->key(), QString("mHelp"));

        commands()->band("tbar")->setCurrentChildBand(commands()->band("tbar")->childBand("mParse"));
        QCOMPARE(w->view(), MainWindow::View::Job);
        commands()->band("tbar")->setCurrentChildBand(commands()->band("tbar")->childBand("mHelp"));
        QVERIFY(tool("mTask", "mNewPrj") != nullptr);
        QCOMPARE(w->view(), MainWindow::View::Job); // the Help band shows nothing by itself
        QVERIFY(!tool("mTask", "mNewPrj")->enabled());
        QVERIFY(!tool("mTask", "mLoadFromFile")->enabled());
    }

    // ---- the Task commands as views and bands change --------------------------------

    void taskCommandStates_data() {
        QTest::addColumn<QString>("how");      // what the user does last
        QTest::addColumn<QList<bool>>("task"); // mNewPrj, mLoadPrj, mSavePrj, mLoadFromFile in mTask
        const QList<bool> job{true, true, true, false}, viewer{false, false, false, true},
            none{false, false, false, false};
        QTest::newRow("Parse command") << "tool:mParse" << job;
        QTest::newRow("View command") << "tool:mView" << viewer;
        QTest::newRow("Introduction command") << "tool:mIntroduction" << none;
        QTest::newRow("Parse band") << "band:mParse" << job;
        QTest::newRow("View band") << "band:mView" << viewer;
        QTest::newRow("Help band") << "band:mHelp" << none;
    }
    void taskCommandStates() {
        QFETCH(QString, how);
        QFETCH(QList<bool>, task);
        QVERIFY(w->start(""));
        // Start from a view other than the one the step enters.
        click("toolbar", how.endsWith("mView") ? "mIntroduction" : "mView");
        const QString key = how.section(':', 1);
        if (how.startsWith("tool:")) {
            click("toolbar", key.toLatin1().constData());
        } else {
            CommandBand* tbar = commands()->band("tbar");
            tbar->setCurrentChildBand(tbar->childBand(key));
        }
        QList<bool> got;
        for (const char* k : {"mNewPrj", "mLoadPrj", "mSavePrj", "mLoadFromFile"})
            got << tool("mTask", k)->enabled();
        QCOMPARE(got, task);
        // The same commands elsewhere keep their state.
        for (const char* k : {"mNewPrj", "mLoadPrj", "mSavePrj", "mLoadFromFile"}) {
            QVERIFY(tool("toolbar", k)->enabled());
        }
    }

    // ---- projects ------------------------------------------------------------------

    void projectRoundTrip_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dump");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("fields"); // name, value, name, value...
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("split");
        QTest::newRow("constant fields in braces")
            << 1 << "/d/content.rdf.u8"
            << "/o/links.txt" << QStringList{"link_id", "", "{source}", "dmoz", "{licence}", "CC BY 3.0"}
            << " Top/Arts "
            << "5000";
        QTest::newRow("empty grid") << 0 << ""
                                    << "" << QStringList{} << ""
                                    << "";
        QTest::newRow("commas in paths and texts")
            << 1 << "/d,1/content, old.u8"
            << "/o,2/links, new.txt" << QStringList{"title", "", "{a,b}", "c,d"} << "Top/A,B"
            << "1,000";
        QTest::newRow("no file type") << -1 << "/d/x.u8"
                                      << "/o/y.csv" << QStringList{"url", ""} << ""
                                      << "abc";
    }
    void projectRoundTrip() {
        QFETCH(int, kind);
        QFETCH(QString, dump);
        QFETCH(QString, output);
        QFETCH(QStringList, fields);
        QFETCH(QString, filter);
        QFETCH(QString, split);
        QVERIFY(w->start(""));
        JobSettings saved;
        saved.dumpKind = dumpKindFromIndex(kind);
        saved.dumpPath = dump.toStdString();
        saved.outputPath = output.toStdString();
        for (int i = 0; i + 1 < fields.size(); i += 2)
            saved.fields.push_back({fields[i].toStdString(), fields[i + 1].toStdString()});
        saved.filter = filter.toStdString();
        saved.splitText = split.toStdString();
        job()->applySettings(saved);

        const QString path = configDir->filePath("jobs/p.mqp");
        QDir().mkpath(configDir->filePath("jobs"));
        dialogs.answers << path;
        click("toolbar", "mSavePrj");
        QCOMPARE(dialogs.kinds.last(), QString("save"));
        QCOMPARE(dialogs.requests.last().title, QString("Save Project"));
        QCOMPARE(dialogs.requests.last().filter, QString("Tallowby Project File (*.mqp)|*.mqp"));
        QCOMPARE(dialogs.requests.last().options, FileDialogOptions(FileDialogOption::ConfirmOverwrite));
        QVERIFY(QFileInfo::exists(path));

        click("toolbar", "mNewPrj");
        QVERIFY((job()->settings() == JobSettings{DumpKind::Content, "", "", {}, "", ""}));
        dialogs.answers << path;
        click("toolbar", "mLoadPrj");
        QCOMPARE(dialogs.kinds.last(), QString("open"));
        QCOMPARE(dialogs.requests.last().title, QString("Load Project"));
        QCOMPARE(dialogs.requests.last().filter,
                 QString("Tallowby Project File (*.mqp)|*.mqp|All Files (*.*)|*.*"));
        QCOMPARE(dialogs.requests.last().options, FileDialogOptions(FileDialogOption::MustExist));
        QVERIFY2(job()->settings() == saved, "the job comes back as it was saved");
        QVERIFY(prompter.texts.isEmpty());
        QCOMPARE(w->view(), MainWindow::View::Job);
    }

    // A file that is not a project changes nothing: everything is read and
    // checked before the first value is applied.
    void loadRefusesWhatIsNotAProject_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::addColumn<bool>("exists");
        QTest::newRow("five lines") << QByteArray(" 1 \r\na\r\nb\r\nc\r\nd\r\n") << true;
        QTest::newRow("file type 5") << QByteArray(" 5 \r\na\r\nb\r\nc\r\nd\r\ne\r\n") << true;
        QTest::newRow("file type not a number") << QByteArray("x\r\na\r\nb\r\nc\r\nd\r\ne\r\n") << true;
        QTest::newRow("missing file") << QByteArray() << false;
    }
    void loadRefusesWhatIsNotAProject() {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QVERIFY(w->start(""));
        const JobSettings before{DumpKind::Structure, "/d/s.u8", "/o/c.txt", {{"name", ""}}, "Top", "2000"};
        job()->applySettings(before);
        const QString path = configDir->filePath("bad.mqp");
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        dialogs.answers << path;
        click("mTask", "mLoadPrj");
        QCOMPARE(prompter.texts, QStringList{"unknown file format!"});
        QCOMPARE(prompter.titles, QStringList{"Load Project"});
        QCOMPARE(prompter.icons.first(), Prompter::Icon::None);
        QVERIFY2(job()->settings() == before, "a refused file changes nothing");
    }

    void projectSavedWhereItCannotBeTellsTheUser() {
        QVERIFY(w->start(""));
        dialogs.answers << configDir->filePath("no/such/folder/p.mqp");
        click("toolbar", "mSavePrj");
        QCOMPARE(prompter.texts.size(), 1);
        QVERIFY2(prompter.texts.first().contains("no/such/folder/p.mqp"), qPrintable(prompter.texts.first()));
        QCOMPARE(prompter.titles.first(), QString("Save Project"));
    }

    // "tallowby JOB.mqp": the program starts with the job loaded.
    void projectNamedOnTheCommandLine() {
        const QString path = configDir->filePath("job.mqp");
        const JobSettings saved{
            DumpKind::Structure, "/d/s.u8", "/o/c.txt", {{"category_id", ""}, {"{x}", "1"}}, "", ""};
        QVERIFY(writeProjectFile(path.toStdString(), saved));
        QVERIFY(w->start(path));
        QVERIFY(!w->relaunched());
        w->finishStart();
        QVERIFY(job()->settings() == saved);
        QCOMPARE(w->view(), MainWindow::View::Job);
    }

    void newProjectKeepsTheViewerInFront() {
        QVERIFY(w->start(""));
        job()->applySettings({DumpKind::Structure, "/d/s.u8", "/o/c.txt", {{"name", ""}}, "Top", "2000"});
        click("toolbar", "mView");
        click("toolbar", "mNewPrj");
        QCOMPARE(w->view(), MainWindow::View::Viewer);
        QVERIFY(job()->settings() == (JobSettings{DumpKind::Content, "", "", {}, "", ""}));
    }

    // ---- remembered folders ----------------------------------------------------------

    void foldersSurviveARestartAndCancelTouchesNothing() {
        QVERIFY(w->start(""));
        QVERIFY2(!QFileInfo::exists(dirDat()), "nothing is written before a folder is known");
        dialogs.answers << std::optional<QString>(); // cancelled
        click("toolbar", "mSavePrj");
        QVERIFY2(!QFileInfo::exists(dirDat()), "a cancelled dialog writes nothing");

        const QString jobs = configDir->filePath("jobs, old") + "/";
        QDir().mkpath(jobs);
        QVERIFY(writeProjectFile((jobs + "a.mqp").toStdString(), JobSettings{}));
        dialogs.answers << jobs + "a.mqp";
        click("toolbar", "mLoadPrj");
        dialogs.answers << jobs + "b.mqp";
        click("toolbar", "mSavePrj");
        QFile f(dirDat());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray expected = (jobs + "\r\n" + jobs + "\r\n\r\n\r\n\r\n").toUtf8();
        QCOMPARE(f.readAll(), expected);
        f.close();

        // Cancelling leaves the file as it is.
        const QDateTime written = QFileInfo(dirDat()).lastModified();
        dialogs.answers << std::optional<QString>();
        click("toolbar", "mLoadPrj");
        QCOMPARE(QFileInfo(dirDat()).lastModified(), written);
        QCOMPARE(dialogs.requests.last().initialFolder, jobs);

        // A new start reads them back: the dialogs open where the user was.
        w.reset();
        w = std::make_unique<TestMain>(prompter, dialogs, process, clock, lock, configDir->path());
        QVERIFY(w->start(""));
        dialogs.answers << std::optional<QString>();
        click("toolbar", "mSavePrj");
        QCOMPARE(dialogs.requests.last().initialFolder, jobs);
        f.setFileName(dirDat());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected);
    }

    void foldersThatCannotBeKeptLastForTheSession() {
        // The configuration folder is a file: dir.dat cannot be written there.
        QTemporaryDir other;
        const QString blocked = other.filePath("blocked");
        QFile(blocked).open(QIODevice::WriteOnly);
        w.reset();
        w = std::make_unique<TestMain>(prompter, dialogs, process, clock, lock, blocked);
        QVERIFY(w->start(""));
        const QString jobs = other.path() + "/";
        dialogs.answers << jobs + "p.mqp";
        click("toolbar", "mSavePrj");
        QVERIFY(QFileInfo::exists(jobs + "p.mqp"));
        dialogs.answers << std::optional<QString>();
        click("toolbar", "mSavePrj");
        QCOMPARE(dialogs.requests.last().initialFolder, jobs);
        QVERIFY(prompter.texts.isEmpty());
    }

    // ---- closing during a run --------------------------------------------------------

    // The window closed while a run writes: the process ends as it must, but
    // only after every row the run counted is in the file, the last one whole.
    void closingDuringARunKeepsEveryCountedRow() {
        QTemporaryDir dir;
        const QString dump = dir.filePath("big.rdf.u8");
        writeLinksDump(dump, 200000);
        QVERIFY(w->start(""));
        w->show();
        job()->applySettings({DumpKind::Content,
                              dump.toStdString(),
                              dir.filePath("o.txt").toStdString(),
                              {{"link_id", ""}, {"url", ""}, {"title", ""}},
                              "",
                              ""});
        std::uint64_t counted = 0;
        int onDisk = -1;
        std::string tail;
        process.atExit = [&] {
            counted = job()->currentCounts().recordsFound;
            std::ifstream in(dir.filePath("o.txt").toStdString(), std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            const std::string data = ss.str();
            onDisk = static_cast<int>(std::count(data.begin(), data.end(), '\n'));
            tail = data.size() >= 2 ? data.substr(data.size() - 2) : data;
        };
        job()->runExtraction();
        QVERIFY(jobWriting());
        w->close();
        QCOMPARE(process.exits, 1);
        QVERIFY2(counted > 0 && counted < 200000, "the window closed part-way through the run");
        QCOMPARE(onDisk, static_cast<int>(counted));
        QCOMPARE(tail, std::string("\r\n"));
        QVERIFY2(dialogs.requests.isEmpty() && w->dialogs.isEmpty(), "no summary");
    }

    // ---- the keyboard -------------------------------------------------------------------

    // While a job runs the focus is on STOP, so the window keeps it and
    // Alt+S reaches STOP (with the inputs disabled it would leave the
    // window); after the run PARSE has it.
    void stopHasTheFocusDuringARun() {
        QTemporaryDir dir;
        writeLinksDump(dir.filePath("big.u8"), 200000);
        QVERIFY(w->start(""));
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        job()->findChild<QWidget*>("dumpEdit")->setFocus();
        job()->applySettings({DumpKind::Content,
                              dir.filePath("big.u8").toStdString(),
                              dir.filePath("o.txt").toStdString(),
                              {{"link_id", ""}},
                              "",
                              ""});
        job()->runExtraction();
        QVERIFY(jobWriting());
        QCOMPARE(QApplication::focusWidget(), jobPart("stopButton"));
        QVERIFY(jobIdle());
        QCOMPARE(QApplication::focusWidget(), jobPart("parseButton"));
    }

    // Every Alt+letter of the main window leads to one place, with either
    // file type's filter caption; the menus open with Alt+F, Alt+T and
    // Alt+H, PARSE keeps Alt+P, and the field tools and the filter have
    // theirs.
    void accessKeysLeadToOnePlace() {
        QVERIFY(w->start(""));
        w->show();
        auto* kindList = w->findChild<QListWidget*>("kindList");
        QVERIFY(kindList);
        QMap<QString, QStringList> places; // key -> what carries it
        for (int kind : {0, 1}) {
            kindList->setCurrentRow(kind);
            places.clear();
            auto note = [&](const QString& text, const QString& what) {
                QKeySequence key = QKeySequence::mnemonic(text);
                if (!key.isEmpty()) places[key.toString()] << what + " \"" + text + "\"";
            };
            for (QWidget* widget : w->findChildren<QWidget*>()) {
                if (auto* button = qobject_cast<QAbstractButton*>(widget)) note(button->text(), "button");
                if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
                    note(label->text(), "label");
                if (auto* tabs = qobject_cast<QTabBar*>(widget))
                    for (int i = 0; i < tabs->count(); ++i)
                        note(tabs->tabText(i), "tab");
                if (auto* bar = qobject_cast<QMenuBar*>(widget))
                    for (QAction* a : bar->actions())
                        note(a->text(), "menu");
            }
            QStringList clashes;
            for (auto it = places.begin(); it != places.end(); ++it)
                if (it.value().size() > 1) clashes << it.key() + ": " + it.value().join(", ");
            QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("; ")));
            QCOMPARE(places.value("Alt+E"),
                     QStringList{kind == 0 ? "label \"S&et a root\"" : "label \"Category Path Filt&er\""});
        }
        QVERIFY(places.value("Alt+F").join("").startsWith("menu"));
        QVERIFY(places.value("Alt+T").join("").startsWith("menu"));
        QVERIFY(places.value("Alt+H").join("").startsWith("menu"));
        QCOMPARE(places.value("Alt+P"), QStringList{"button \"&PARSE\""});
        QCOMPARE(places.value("Alt+S"), QStringList{"button \"&STOP\""});
        QCOMPARE(places.value("Alt+D"), QStringList{"button \"A&dd\""});
        QCOMPARE(places.value("Alt+U"), QStringList{"button \"&Up\""});
        QCOMPARE(places.value("Alt+W"), QStringList{"button \"Do&wn\""});

        // Inside the Task menu N, L, S and F run its four commands.
        auto* taskMenu = w->findChild<QMenu*>("mTask");
        QVERIFY(taskMenu);
        QStringList keys;
        for (QAction* a : taskMenu->actions())
            if (!a->isSeparator()) keys << QKeySequence::mnemonic(a->text()).toString();
        QCOMPARE(keys, (QStringList{"Alt+N", "Alt+L", "Alt+S", "Alt+F"}));
    }

    void altTOpensTheTaskMenu() {
        QVERIFY(w->start(""));
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto* taskMenu = w->findChild<QMenu*>("mTask");
        QTest::keyClick(w.get(), Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(taskMenu->isVisible());
        QTest::keyClick(taskMenu, Qt::Key_Escape);
        QTRY_VERIFY(!taskMenu->isVisible());
    }

    // The standard keys run their commands once (each command sits in
    // several bands) and nothing while the program is busy.
    void standardKeys_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("busy");
        for (const char* keys : {"Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+Q", "F1"}) {
            QTest::addRow("%s", keys) << QKeySequence(keys) << false;
            QTest::addRow("%s, busy", keys) << QKeySequence(keys) << true;
        }
    }
    void standardKeys() {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, busy);
        QVERIFY(w->start(""));
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const JobSettings filled{DumpKind::Structure, "/d/s.u8", "/o/c.txt", {{"name", ""}}, "Top", "2000"};
        job()->applySettings(filled);
        if (busy) w->setCommandState(CommandState::JobBusy);
        QTest::keySequence(w.get(), keys);
        const int runs = busy ? 0 : 1;
        const QString key = keys.toString();
        if (key == "Ctrl+N") {
            QCOMPARE(job()->settings() == filled, busy);
        } else if (key == "Ctrl+O" || key == "Ctrl+S") {
            QCOMPARE(dialogs.requests.size(), runs);
            if (runs)
                QCOMPARE(dialogs.requests.first().title,
                         QString(key == "Ctrl+O" ? "Load Project" : "Save Project"));
        } else if (key == "Ctrl+Q") {
            QCOMPARE(process.exits, runs);
        } else {
            QCOMPARE(w->view() == MainWindow::View::Introduction, !busy);
        }
        if (key != "Ctrl+O" && key != "Ctrl+S") QVERIFY(dialogs.requests.isEmpty());
        // The menus show the keys beside the captions.
        QCOMPARE(w->findChild<QMenu*>("mTask")->actions().first()->text(),
                 "&New Project\t" + QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText));
    }

    // A project saved by the desktop program runs unchanged with tallowby-cli
    // and gives the same files; a project as the command line's samples
    // write it comes back from Load and Save byte for byte.
    void projectsRunTheSameInBothFrontEnds() {
        QTemporaryDir dir;
        const QString samples = QString(qgetenv("TALLOWBY_SOURCE_DIR")) + "/samples/";
        const QString previous = QDir::currentPath();
        // A path typed into the window (both.txt below) is read from where
        // the program runs; a project's are read from the project's folder.
        QDir::setCurrent(dir.path());
        auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        QVERIFY(w->start(""));

        dialogs.answers << samples + "content-job.mqp" << dir.filePath("again.mqp");
        click("toolbar", "mLoadPrj");
        click("toolbar", "mSavePrj");
        QFile original(samples + "content-job.mqp"), again(dir.filePath("again.mqp"));
        QVERIFY(original.open(QIODevice::ReadOnly) && again.open(QIODevice::ReadOnly));
        // Saved as loaded, but for the two paths, which the window holds
        // resolved against the samples folder.
        QByteArray expected = original.readAll();
        const QByteArray samplesFolder = QDir::cleanPath(QDir(samples).absolutePath()).toUtf8() + "/";
        expected.replace("\r\ncontent.rdf.u8\r\n", "\r\n" + samplesFolder + "content.rdf.u8\r\n");
        expected.replace("\r\nlinks.tab\r\n", "\r\n" + samplesFolder + "links.tab\r\n");
        QCOMPARE(again.readAll(), expected);

        JobSettings edited = job()->settings();
        edited.outputPath = "both.txt";
        edited.filter = " arts ";
        edited.fields.push_back({"{note}", "a; b, c"});
        job()->applySettings(edited);
        dialogs.answers << dir.filePath("edited.mqp");
        click("toolbar", "mSavePrj");

        QProcess cli;
        cli.setWorkingDirectory(dir.path());
        cli.start(QString(qgetenv("TALLOWBY_BINARY_DIR")) + "/tallowby-cli", {"edited.mqp", "--quiet"});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY(QFile::rename(dir.filePath("both.txt"), dir.filePath("cli.txt")));
        QVERIFY(QFile::rename(dir.filePath("both.dat"), dir.filePath("cli.dat")));

        job()->runExtraction();
        QVERIFY(jobIdle());
        QCOMPARE(w->dialogs, QStringList{"Summary"});
        for (const char* ext : {".txt", ".dat"}) {
            QFile a(dir.filePath(QString("cli") + ext)), b(dir.filePath(QString("both") + ext));
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            const QByteArray cliBytes = a.readAll();
            QVERIFY(!cliBytes.isEmpty());
            QCOMPARE(b.readAll(), cliBytes);
        }
    }

    // ---- the viewer, the layout pass, the about box ---------------------------------

    void resizesGiveOneLayoutPassAndTheViewsFit() {
        QVERIFY(w->start(""));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_VERIFY(w->layoutPasses() >= 1);
        click("toolbar", "mView");
        // Ten resize notifications in quick succession: one layout pass.
        // (First let the window system's own notifications of the start settle.)
        for (int settled = -1; settled != w->layoutPasses();) {
            settled = w->layoutPasses();
            QTest::qWait(300);
        }
        const int before = w->layoutPasses();
        for (int i = 0; i < 10; ++i) {
            QResizeEvent notification(QSize(700 + i, 520), QSize(700 + i - 1, 520));
            QApplication::sendEvent(w.get(), &notification);
        }
        QTRY_COMPARE(w->layoutPasses(), before + 1);
        QTest::qWait(20);
        QCOMPARE(w->layoutPasses(), before + 1);
        // After real resizes, the views fit the room beside the side strip.
        for (int width : {700, 760, 820, 880, 900}) {
            const int passes = w->layoutPasses();
            for (int i = 0; i < 10; ++i)
                w->resize(width - i, 520 + i);
            QTRY_VERIFY(w->layoutPasses() > passes);
            auto* mdi = w->findChild<QMdiArea*>();
            QTRY_VERIFY(!mdi->horizontalScrollBar()->isVisible() && !mdi->verticalScrollBar()->isVisible());
            const QRect room(QPoint(0, 0), mdi->viewport()->size());
            for (QWidget* view : {static_cast<QWidget*>(w->viewer()), w->findChild<QWidget*>("introView")}) {
                auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
                QVERIFY(sub);
                QCOMPARE(sub->geometry(), room);
            }
        }
    }

    // The job window shows whole at the start size, before and after a larger
    // window, a run (STOP in view) and a relaunched copy's restored size; a
    // window smaller than that scrolls to every part of it.
    void jobWindowFitsTheStartSizeAndStaysReachable_data() {
        QTest::addColumn<bool>("relaunched");
        QTest::newRow("first copy") << false;
        QTest::newRow("relaunched at a larger size") << true;
    }
    void jobWindowFitsTheStartSizeAndStaysReachable() {
        QFETCH(bool, relaunched);
        QVERIFY(w->start(relaunched ? "/apdumhs" : ""));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* mdi = w->findChild<QMdiArea*>();
        auto* sub = qobject_cast<QMdiSubWindow*>(job()->parentWidget());
        QVERIFY(mdi && sub);
        auto settle = [&] {
            for (int settled = -1; settled != w->layoutPasses();) {
                settled = w->layoutPasses();
                QTest::qWait(50);
            }
        };
        auto inView = [&](const char* name) {
            QWidget* part = jobPart(name);
            return mdi->viewport()->rect().contains(
                QRect(part->mapTo(mdi->viewport(), QPoint(0, 0)), part->size()));
        };
        auto noScrollBars = [&] {
            return !mdi->verticalScrollBar()->isVisible() && !mdi->horizontalScrollBar()->isVisible();
        };
        settle();
        const QSize start = w->size();
        QVERIFY(inView("parseButton"));
        QVERIFY(noScrollBars());
        const QSize designed = sub->size();

        if (relaunched) {
            // Restored at 900 x 700 pixels, as the hand-over carries it.
            w->setPlacement(QRect(0, 0, 900, 700), Qt::WindowNoState);
        } else {
            w->resize(900, 700);
        }
        settle();
        QCOMPARE(sub->size(), designed);
        w->setCommandState(CommandState::JobBusy);
        settle();
        QVERIFY(inView("stopButton"));
        QCOMPARE(sub->size(), designed);
        w->setCommandState(CommandState::Ready);
        w->resize(start);
        settle();
        QCOMPARE(sub->size(), designed);
        QVERIFY(inView("parseButton"));
        QVERIFY(noScrollBars());

        w->resize(start * 3 / 4);
        settle();
        mdi->verticalScrollBar()->setValue(mdi->verticalScrollBar()->maximum());
        mdi->horizontalScrollBar()->setValue(mdi->horizontalScrollBar()->maximum());
        QTRY_VERIFY(inView("parseButton"));
    }

    // "View Result": the output in the viewer, its folder remembered.
    void viewResultShowsTheOutputInTheViewer() {
        QTemporaryDir dir;
        const QString samples = QString(qgetenv("TALLOWBY_SOURCE_DIR")) + "/samples/";
        QVERIFY(w->start(""));
        job()->applySettings({DumpKind::Content, (samples + "content.rdf.u8").toStdString(),
                              dir.filePath("links.txt").toStdString(), defaultFields(DumpKind::Content), "",
                              ""});
        w->press = "viewResultButton";
        job()->runExtraction();
        QVERIFY(jobIdle());
        QCOMPARE(w->dialogs, QStringList{"Summary"});
        QCOMPARE(w->view(), MainWindow::View::Viewer);
        QCOMPARE(w->viewer()->lineCount(), std::uint64_t(300));
        QCOMPARE(w->viewer()->viewStatus(), "300 lines in file " + dir.filePath("links.txt"));
        QCOMPARE(w->findChild<QLabel*>("statusLabel")->text(), w->viewer()->viewStatus());
        QCOMPARE(QString::fromStdString(w->folders().viewerFolder), dir.path() + "/");
        QFile f(dirDat());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().endsWith((dir.path() + "/\r\n").toUtf8()));
    }

    void loadFromFileLoadsIntoTheViewer() {
        QTemporaryDir dir;
        QFile text(dir.filePath("t.tab"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("a\tb\r\nc\td\r\n");
        text.close();
        QVERIFY(w->start(""));
        // From the job view the file loads behind it; the view stays.
        dialogs.answers << text.fileName();
        click("toolbar", "mLoadFromFile");
        QCOMPARE(dialogs.requests.last().title, QString("Load Text from File"));
        QCOMPARE(w->view(), MainWindow::View::Job);
        QCOMPARE(w->viewer()->lineCount(), std::uint64_t(2));
        QCOMPARE(QString::fromStdString(w->folders().viewerFolder), dir.path() + "/");
    }

    void fileNamedOnTheCommandLineOpensInTheViewer() {
        QTemporaryDir dir;
        QFile text(dir.filePath("any name.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("one\r\ntwo\r\nthree");
        text.close();
        QVERIFY(w->start(text.fileName()));
        w->finishStart();
        QCOMPARE(w->view(), MainWindow::View::Viewer);
        QCOMPARE(w->viewer()->lineCount(), std::uint64_t(3));
        QVERIFY(prompter.texts.isEmpty());
    }

    void aboutOpensTheAboutBox() {
        w.reset();
        FakeLinks links;
        w = std::make_unique<TestMain>(prompter, dialogs, process, clock, lock, configDir->path(), &links);
        QVERIFY(w->start(""));
        click("mHelp", "mAbout");
        click("toolbar", "mAbout");
        QCOMPARE(w->dialogs, (QStringList{"About Tallowby", "About Tallowby"}));
        w->press = "closeButton";
        click("mHelp", "mAbout");
        QVERIFY(links.opened.isEmpty());
    }

    void exitShutsDown() {
        QVERIFY(w->start(""));
        commands()->click(tool("mFile", "mExit"));
        QCOMPARE(process.exits, 1);
    }

    void placementRoundTrips() {
        QVERIFY(w->start(""));
        w->setPlacement(QRect(96, 192, 640, 480), Qt::WindowNoState);
        const QRect back = w->placement();
        QVERIFY(std::abs(back.width() - 640) <= 2 && std::abs(back.height() - 480) <= 2);
        QCOMPARE(w->placementState(), Qt::WindowStates(Qt::WindowNoState));
    }

    // The hand-over for real: the program's own executable started with a
    // relaunch line, as the hand-over starts it, carries the job to its files.
    void relaunchedProgramWritesTheOutput() {
        QTemporaryDir dir;
        const QString samples = QString(qgetenv("TALLOWBY_SOURCE_DIR")) + "/samples/";
        RelaunchData d;
        d.job.dumpKind = DumpKind::Content;
        d.job.dumpPath = (samples + "content.rdf.u8").toStdString();
        d.job.outputPath = dir.filePath("links.txt").toStdString();
        d.job.fields = {{"link_id", ""}, {"title", ""}, {"{source}", "sample; run"}};
        d.placement = {0, 0, 640, 480};
        d.summaryFilter = "No";
        d.summarySplitFile = "No";
        d.reason = "ISCONTENT";
        std::string line = buildRelaunchLine(d, 96);

        QCOMPARE(
            runRelaunched(dir.path(), QString::fromStdString(line.substr(1)), dir.filePath("links.txt"), 300),
            300);
        QFile header(dir.filePath("links.dat"));
        QVERIFY(header.open(QIODevice::ReadOnly));
        QCOMPARE(header.readAll(), QByteArray("link_id\ttitle\t{source}\r\n"));
        QFile data(dir.filePath("links.txt"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QByteArray first = data.readLine();
        QVERIFY2(first.startsWith("1\t") && first.endsWith("\tsample; run\r\n"), first.constData());
    }

    // A file handed over while a job runs is left alone: the run goes on
    // with its own job, and the user hears which file was not taken.
    void fileHandedOverDuringARunIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // %1: the file's path
        QTest::newRow("project") << "other.mqp"
                                 << "A job is running: the project %1 was not loaded.";
        QTest::newRow("text file") << "other.txt"
                                   << "A job is running: the file %1 was not opened.";
        // Named without its password.
        QTest::newRow("database URI")
            << "postgresql://u:secret@/dmoz"
            << "A job is running: the file postgresql://u:***@/dmoz was not opened.";
    }
    void fileHandedOverDuringARunIsRefused() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const bool uri = name.startsWith("postgresql:");
        const QString handed = uri ? name : dir.filePath(name);
        if (!uri) message = message.arg(handed);
        QVERIFY(uri || writeProjectFile(
                           handed.toStdString(),
                           JobSettings{DumpKind::Structure, "/d/s.u8", "/o/c.txt", {{"name", ""}}, "", ""}));
        writeLinksDump(dir.filePath("big.u8"), 200000);
        FakeRelay relay;
        w->setFileRelay(&relay);
        QVERIFY(w->start(""));
        QVERIFY(relay.receiver);
        const JobSettings running{DumpKind::Content,
                                  dir.filePath("big.u8").toStdString(),
                                  dir.filePath("o.txt").toStdString(),
                                  {{"link_id", ""}, {"url", ""}},
                                  "",
                                  ""};
        job()->applySettings(running);
        job()->runExtraction();
        QVERIFY(jobWriting());
        relay.receiver(handed);
        QVERIFY(jobIdle());
        QCOMPARE(prompter.texts, QStringList{message});
        QVERIFY(job()->settings() == running);
        QCOMPARE(w->dialogs, QStringList{"Summary"});
        QCOMPARE(countLines(dir.filePath("o.txt")), 200000);
        QCOMPARE(w->viewer()->lineCount(), std::uint64_t(0));
        QCOMPARE(w->view(), MainWindow::View::Job);
    }

    // A file handed over to a window at rest opens there: a project in the
    // job view, any other file in the viewer; a minimized window comes back.
    void fileHandedOverOpens() {
        QTemporaryDir dir;
        const JobSettings saved{DumpKind::Structure, "/d/s.u8", "/o/c.txt", {{"category_id", ""}}, "Top", ""};
        QVERIFY(writeProjectFile(dir.filePath("p.mqp").toStdString(), saved));
        QFile text(dir.filePath("t.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("1\r\n2\r\n");
        text.close();
        FakeRelay relay;
        w->setFileRelay(&relay);
        QVERIFY(w->start(""));
        w->show();
        w->showMinimized();
        relay.receiver(text.fileName());
        QVERIFY(!w->isMinimized());
        QCOMPARE(w->view(), MainWindow::View::Viewer);
        QCOMPARE(w->viewer()->lineCount(), std::uint64_t(2));
        relay.receiver(dir.filePath("p.mqp"));
        QCOMPARE(w->view(), MainWindow::View::Job);
        QVERIFY(job()->settings() == saved);
        QVERIFY(prompter.texts.isEmpty());
    }

    // A PostgreSQL URI opens in the viewer however it comes: on the command
    // line, from a later start or as a run's result. Its server here is one
    // that is not there: the status line tells so, naming the database but
    // not the password, and the viewer's remembered folder stays.
    void databaseUriOpensInTheViewer_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("command line") << "command line";
        QTest::newRow("handed over") << "handed over";
        QTest::newRow("View Result") << "View Result";
    }
    void databaseUriOpensInTheViewer() {
        QFETCH(QString, how);
        QTemporaryDir nowhere; // a folder without a server's socket
        const QString uri = "postgresql://u:secretpw@/dmoz_links?host=" + nowhere.path();
        FakeRelay relay;
        w->setFileRelay(&relay);
        QVERIFY(w->start(how == "command line" ? uri : QString()));
        w->folders().viewerFolder = "/remembered/";
        if (how == "command line") {
            w->finishStart();
        } else if (how == "handed over") {
            QVERIFY(relay.receiver);
            relay.receiver(uri);
        } else {
            RunSummary summary;
            summary.outputPath = uri.toStdString();
            w->press = "viewResultButton";
            w->showSummary(summary);
        }
        QCOMPARE(w->view(), MainWindow::View::Viewer);
        const QString status = w->findChild<QLabel*>("statusLabel")->text();
        QVERIFY2(
            status.startsWith("Cannot connect to the database dmoz_links on the server " + nowhere.path()),
            qPrintable(status));
        QVERIFY2(!status.contains("secretpw"), qPrintable(status));
        QCOMPARE(w->folders().viewerFolder, std::string("/remembered/"));
        QVERIFY(prompter.texts.isEmpty());
    }

    // The real relay: a socket file left by a copy that crashed does not
    // keep the next copy from listening, and a copy that does not answer
    // leaves the sender waiting only for its time limit.
    void relayTakesOverAStaleSocketAndGivesUpOnASilentCopy() {
        QTemporaryDir dir;
        const QString name = dir.filePath("relay");
        {
            // Bound and never closed by its owner, as a crashed copy leaves it.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(name);
            std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        QVERIFY(QFileInfo::exists(name));
        LocalSocketFileRelay running(name);
        QStringList received;
        QVERIFY(running.listen([&](const QString& path) { received << path; }));
        const QString path = dir.filePath("a file, with blanks.txt");
        bool taken = false;
        // The sender blocks; the running copy answers from its event loop.
        std::thread later([&] { taken = LocalSocketFileRelay(name).send(path); });
        QTRY_COMPARE(received, QStringList{path});
        later.join();
        QVERIFY(taken);

        QLocalServer silent; // accepts, never answers
        QVERIFY(silent.listen(dir.filePath("silent")));
        QElapsedTimer t;
        t.start();
        QVERIFY(!LocalSocketFileRelay(dir.filePath("silent"), 300).send(path));
        QVERIFY(!LocalSocketFileRelay(dir.filePath("nobody"), 300).send(path));
        QVERIFY(t.elapsed() < 3000);
    }

    // "tallowby FILE" while the program runs, for real: the second process
    // passes the file to the running window and ends at once.
    void secondProgramHandsItsFileToTheRunningWindow_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("project");
        QTest::newRow("text file") << "ABS/t.txt" << false;
        QTest::newRow("text file, relative path") << "t.txt" << false;
        QTest::newRow("project") << "ABS/p.mqp" << true;
    }
    void secondProgramHandsItsFileToTheRunningWindow() {
        QFETCH(QString, argument);
        QFETCH(bool, project);
        QTemporaryDir runtime, dir;
        QVERIFY(runtime.isValid() && dir.isValid());
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        auto restore = qScopeGuard([&] {
            if (oldRuntime.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", oldRuntime);
        });
        QFile text(dir.filePath("t.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("1\r\n2\r\n3\r\n");
        text.close();
        const JobSettings saved{DumpKind::Structure,   "/d/s.u8", "/o/c.txt",
                                {{"category_id", ""}}, "Top",     "2000"};
        QVERIFY(writeProjectFile(dir.filePath("p.mqp").toStdString(), saved));

        FileInstanceLock realLock;
        LocalSocketFileRelay relay;
        QVERIFY(relay.name().startsWith(runtime.path()));
        w.reset();
        w = std::make_unique<TestMain>(prompter, dialogs, process, clock, realLock, configDir->path());
        w->setFileRelay(&relay);
        QVERIFY(w->start(""));
        w->show();
        click("toolbar", project ? "mView" : "mParse");

        QProcess second;
        second.setProcessEnvironment(isolatedEnvironment(runtime.path()));
        second.setWorkingDirectory(dir.path());
        auto end = qScopeGuard([&] {
            if (second.state() != QProcess::NotRunning) {
                second.kill();
                second.waitForFinished(5000);
            }
        });
        second.start(QString(qgetenv("TALLOWBY_BINARY_DIR")) + "/tallowby",
                     {argument.replace("ABS", dir.path())});
        QVERIFY2(second.waitForStarted(5000), qPrintable(second.errorString()));
        QElapsedTimer t;
        t.start();
        while (second.state() != QProcess::NotRunning && t.elapsed() < 5000)
            QTest::qWait(20);
        QVERIFY2(second.state() == QProcess::NotRunning, "the second process ends within 5 s");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        if (project) {
            QTRY_VERIFY(job()->settings() == saved);
            QCOMPARE(w->view(), MainWindow::View::Job);
        } else {
            QTRY_COMPARE(w->viewer()->lineCount(), std::uint64_t(3));
            QCOMPARE(w->view(), MainWindow::View::Viewer);
            QCOMPARE(w->viewer()->viewStatus(), "3 lines in file " + dir.filePath("t.txt"));
        }
        QVERIFY(prompter.texts.isEmpty());
        w.reset(); // the lock and relay go before the window would
    }

    // The hand-over of a job that mends its dump, for real: the relaunched
    // program reads the damaged dump to its end.
    void relaunchedProgramRepairsAsTold() {
        QTemporaryDir dir;
        writeDamagedDump(dir.filePath("damaged.u8"));
        // Wrongly, the run would end in an error box with fewer rows.
        QCOMPARE(
            runRelaunched(dir.path(),
                          relaunchArgument(repairingJob(dir.filePath("damaged.u8"), dir.filePath("o.txt"))),
                          dir.filePath("o.txt"), 3),
            3);
        QFile data(dir.filePath("o.txt"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QVERIFY(data.readAll().contains("\tCaf\xC3\xA9\r\n"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
