// The main window: start-up (single copy, relaunched copy), the busy and
// ready states with the lamp, the views, Exit, and a real relaunched
// process carrying a job through to its output files.

#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "CommandBar.h"
#include "QtServices.h"
#include "RelaunchLine.h"
#include "MainWindow.h"

using namespace tallowby;

namespace {

struct FakePrompter : Prompter {
    QStringList texts;
    Answer message(const QString& text, Buttons, Icon, const QString&) override {
        texts << text;
        return Answer::Ok;
    }
};
struct FakeDialogs : FileDialogs {
    std::optional<FileChoice> open(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<FileChoice> save(const FileDialogRequest&) override { return std::nullopt; }
};
struct FakeProcess : ProcessControl {
    QStringList started;
    int exits = 0;
    bool startSelf(const QString& t) override {
        started << t;
        return true;
    }
    void exitNow(int) override { ++exits; }
};
struct FakeClock : Clock {
    double t = 0;
    double seconds() override { return t += 0.001; }
};
struct FakeLock : InstanceLock {
    bool free = true;
    QList<bool> calls;
    bool acquire(bool relaunched) override {
        calls << relaunched;
        return relaunched || free;
    }
};

class TestMain : public MainWindow {
public:
    using MainWindow::MainWindow;
    QStringList dialogs;

protected:
    int execModal(QDialog& d) override {
        dialogs << d.windowTitle();
        return 0;
    }
};

int countLines(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    FakePrompter prompter;
    FakeDialogs dialogs;
    FakeProcess process;
    FakeClock clock;
    FakeLock lock;
    QTemporaryDir programDir;
    std::unique_ptr<TestMain> w;

    CommandBar* commands() const { return w->findChild<CommandBar*>("commands"); }
    CommandTool* tool(const char* band, const char* key) { return commands()->band(band)->tool(key); }
    QWidget* jobPart(const char* name) const { return w->jobWindow()->findChild<QWidget*>(name); }

private slots:
    void init() {
        prompter = FakePrompter();
        process = FakeProcess();
        lock = FakeLock();
        w = std::make_unique<TestMain>(prompter, dialogs, process, clock, lock, programDir.path());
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
        w->setCommandState(ready, lampOnly, viewerCall);
        QCOMPARE(w->lampIsGreen(), ready);
        // A lamp-only call leaves the tools as the job view set them.
        if (!lampOnly)
            for (CommandTool* t : commands()->allTools())
                if (!t->isSeparator())
                    QVERIFY2(t->enabled() == toolsEnabled, qPrintable(t->band()->key() + "/" + t->key()));
        if (lampOnly) QVERIFY(tool("toolbar", "mParse")->enabled());
        CommandBand* tbar = commands()->band("tbar");
        QList<bool> got;
        for (int p = 0; p < 3; ++p) got << tbar->childBand(p)->available();
        QCOMPARE(got, available);
        if (!lampOnly) {
            QCOMPARE(jobPart("inputsFrame")->isEnabled(), ready);
            QCOMPARE(jobPart("stopFrame")->isVisibleTo(w->jobWindow()), !ready);
        }
    }

    void readyAgainEnablesEveryCommandWhateverTheView() {
        QVERIFY(w->start(""));
        w->setCommandState(false, false, false);
        w->setCommandState(true, false, false);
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

    void exitShutsDown() {
        QVERIFY(w->start(""));
        commands()->click(tool("mFile", "mExit"));
        QCOMPARE(process.exits, 1);
    }

    void placementRoundTripsInTwips() {
        QVERIFY(w->start(""));
        JobWindowHost::Placement p{1440, 2880, 9600, 7200, 0};
        w->setPlacement(p);
        JobWindowHost::Placement back = w->placement();
        QVERIFY(std::abs(back.width - 9600) <= 30 && std::abs(back.height - 7200) <= 30);
        QCOMPARE(back.state, 0);
    }

    // The hand-over for real: the program's own executable started with a
    // relaunch line, as the hand-over starts it, carries the job to its files.
    void relaunchedProgramWritesTheOutput() {
        QTemporaryDir dir;
        const QString samples = QString(qgetenv("TALLOWBY_SOURCE_DIR")) + "/samples/";
        RelaunchData d;
        d.dumpKind = 1;
        d.dumpPath = (samples + "content.rdf.u8").toStdString();
        d.outputPath = dir.filePath("links.txt").toStdString();
        d.fields = {{"link_id", ""}, {"title", ""}, {"{source}", "sample; run"}};
        d.width = 9600;
        d.height = 7200;
        d.summaryFilter = "No";
        d.summarySplitFile = "No";
        d.reason = "ISCONTENT";
        std::string line = buildRelaunchLine(d);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TMPDIR", dir.path()); // its own instance lock
        program.setProcessEnvironment(env);
        program.start(QString(qgetenv("TALLOWBY_BINARY_DIR")) + "/tallowby",
                      {QString::fromStdString(line.substr(1))});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        // The run ends in the modal summary: wait for every row, then end it.
        QElapsedTimer t;
        t.start();
        while (countLines(dir.filePath("links.txt")) < 300 && t.elapsed() < 30000) QTest::qWait(50);
        program.kill();
        program.waitForFinished();
        QCOMPARE(countLines(dir.filePath("links.txt")), 300);
        QFile header(dir.filePath("links.dat"));
        QVERIFY(header.open(QIODevice::ReadOnly));
        QCOMPARE(header.readAll(), QByteArray("link_id\ttitle\t{source}\r\n"));
        QFile data(dir.filePath("links.txt"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QByteArray first = data.readLine();
        QVERIFY2(first.startsWith("1\t") && first.endsWith("\tsample; run\r\n"), first.constData());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
