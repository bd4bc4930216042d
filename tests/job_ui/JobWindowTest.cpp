// The job window driven as a user would, with the main window, message
// boxes, the clock and process start scripted: validation, the kind check
// and its hand-over, the restored job for every reason, a whole run, the
// error path and STOP.

#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <utility>

#include "job/ProjectFile.h"
#include "job/RelaunchLine.h"
#include "job/ui/JobWindow.h"
#include "widgets/CommandBar.h"

using namespace tallowby;

namespace {

struct FakePrompter : Prompter {
    QStringList texts;
    std::deque<Answer> answers;      // for Yes/No questions, in order; default No
    std::function<void()> whileOpen; // what happens while the box is open
    Answer message(const QString& text, Buttons buttons, Icon, const QString&) override {
        texts << text;
        if (whileOpen) whileOpen();
        if (buttons == Buttons::Ok) return Answer::Ok;
        if (answers.empty()) return Answer::No;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct FakeProcess : ProcessControl {
    QStringList started;
    bool canStart = true;
    QString handedSecret;
    QStringList secrets;
    bool startSelf(const QString& text, const QString& secret) override {
        secrets << secret;
        started << text;
        return canStart;
    }
    QString takeHandedSecret() override { return std::exchange(handedSecret, QString()); }
    void exitNow(int) override {}
};

// The run reads it on its own thread, the window on its.
struct FakeClock : Clock {
    double t = 5000;
    double step = 0.001;
    std::mutex mutex;
    double seconds() override {
        std::lock_guard lock(mutex);
        return t += step;
    }
};

struct FakeDialogs : FileDialogs {
    std::optional<FileChoice> next;
    FileDialogRequest last;
    std::optional<FileChoice> open(const FileDialogRequest& r) override {
        last = r;
        return next;
    }
    std::optional<FileChoice> save(const FileDialogRequest& r) override {
        last = r;
        return next;
    }
};

// The offscreen screen's logical DPI, at which a pixel is 15 twips.
constexpr double kDpi = 96;

struct FakeMain : JobWindowHost {
    QStringList status;
    QList<CommandState> states;
    int shutdowns = 0;
    int folderWrites = 0;
    QRect place{7, 13, 640, 480};
    Qt::WindowStates placeState = Qt::WindowNoState;
    QList<RunSummary> summaries;
    FakeDialogs dialogs;
    RememberedFolders remembered;
    JobWindow* window = nullptr;

    void setStatusText(const QString& t) override { status << t; }
    void setCommandState(CommandState state) override {
        states << state;
        if (window) window->setBusyLook(state != CommandState::Ready);
    }
    void quit() override { ++shutdowns; }
    FileDialogs& fileDialogs() override { return dialogs; }
    RememberedFolders& folders() override { return remembered; }
    void saveFolders() override { ++folderWrites; }
    QRect placement() const override { return place; }
    Qt::WindowStates placementState() const override { return placeState; }
    void setPlacement(const QRect& geometry, Qt::WindowStates state) override {
        place = geometry;
        placeState = state;
    }
    void showJobWindow() override {}
    void showSummary(const RunSummary& v) override { summaries << v; }
    QList<double> progress; // the bar's share of the dump, in order; negative hides it
    void showProgress(double fraction, double) override { progress << fraction; }
};

std::string readAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

const QString kSamples = QString(qgetenv("TALLOWBY_SOURCE_DIR")) + "/samples/";

// A content dump of our own: one category and `links` links of about 150 bytes.
std::string contentDump(int links) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RDF xmlns:d=\"http://purl.org/dc/elements/1.0/\" "
        "xmlns=\"http://dmoz.org/rdf/\">\n<Topic about=\"Top/Arts\"><catid>2</catid></Topic>\n";
    for (int i = 1; i <= links; ++i)
        s += "<ExternalPage about=\"http://site" + std::to_string(i) + ".example/\"><d:Title>Site " +
             std::to_string(i) + "</d:Title><topic>Top/Arts</topic></ExternalPage>\n";
    return s + "</RDF>\n";
}

// The same with an error in link `at`: its closing tag misspelt.
std::string contentDumpBrokenAt(int links, int at) {
    std::string s = contentDump(links);
    s.replace(s.find("</topic>", s.find("Site " + std::to_string(at) + "<")), 8, "</topc>");
    return s;
}

} // namespace

class JobWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    FakeMain main;
    FakePrompter prompter;
    FakeProcess process;
    FakeClock clock;
    std::unique_ptr<JobWindow> w;

    // The window's controls, found as a user's tools would find them.
    template <class T> T* part(const char* name) const {
        T* found = w->findChild<T*>(name);
        if (!found) qFatal("no %s in the job window", name);
        return found;
    }
    QListWidget* kindList() const { return part<QListWidget>("kindList"); }
    QLineEdit* dumpEdit() const { return part<QLineEdit>("dumpEdit"); }
    QLineEdit* outputEdit() const { return part<QLineEdit>("outputEdit"); }
    QLineEdit* filterEdit() const { return part<QLineEdit>("filterEdit"); }
    QLineEdit* splitEdit() const { return part<QLineEdit>("splitEdit"); }
    QLabel* filterLabel() const { return part<QLabel>("filterLabel"); }
    QTableWidget* fieldGrid() const { return part<QTableWidget>("fieldGrid"); }
    CommandBar* fieldCommands() const { return part<CommandBar>("fieldCommands"); }
    QWidget* inputsFrame() const { return part<QWidget>("inputsFrame"); }
    QWidget* stopFrame() const { return part<QWidget>("stopFrame"); }
    QTimer* progressTimer() const { return part<QTimer>("progressTimer"); }

    QString out(const QString& name) const { return dir.filePath(name); }

    // The check or run goes on a thread of its own: waits for its end, and
    // for what the window does then.
    bool idle() {
        QElapsedTimer t;
        t.start();
        while (w->isRunning() && t.elapsed() < 60000)
            QTest::qWait(2);
        return !w->isRunning();
    }
    // A dump big enough to still be running when the test acts on it, once
    // the run has written its first rows.
    QString bigDump() {
        const QString path = out("big.u8");
        if (!QFile::exists(path)) {
            std::ofstream(path.toStdString(), std::ios::binary) << contentDump(400000);
        }
        return path;
    }
    bool rowsCounted() {
        QElapsedTimer t;
        t.start();
        while (w->currentCounts().recordsFound == 0 && w->isRunning() && t.elapsed() < 30000)
            QTest::qWait(1);
        return w->currentCounts().recordsFound > 0 && w->isRunning();
    }

    void fillValidJob(int list, const QString& dump) {
        kindList()->setCurrentRow(list);
        dumpEdit()->setText(dump);
        outputEdit()->setText(out("o.txt"));
        fieldCommands()->click(fieldCommands()->band("fxField")->tool("Default"));
    }

  private slots:
    void init() {
        main = FakeMain();
        prompter = FakePrompter();
        process = FakeProcess();
        clock.step = 0.001;
        w = std::make_unique<JobWindow>(main, prompter, process, clock);
        main.window = w.get();
    }
    void cleanup() { w.reset(); }

    void newWindowState() {
        QCOMPARE(kindList()->currentRow(), 1);
        // The captions, with the one access key that leads to the filter box.
        QCOMPARE(filterLabel()->text(), QString("Category Path Filt&er"));
        QCOMPARE(fieldGrid()->rowCount(), 0);
        CommandBand* band = fieldCommands()->band("fxField");
        QVERIFY(!band->tool("Add")->enabled());
        QVERIFY(!band->tool("Edit")->enabled());
        kindList()->setCurrentRow(0);
        QCOMPARE(filterLabel()->text(), QString("S&et a root"));
    }

    void validation_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("outName");
        QTest::addColumn<bool>("fields");
        QTest::addColumn<QString>("split");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("outAfter");
        const QString dump = kSamples + "content.rdf.u8";
        QTest::newRow("no input") << ""
                                  << "o.txt" << true << ""
                                  << "Please select file name to parse"
                                  << "o.txt";
        QTest::newRow("input missing") << "/no/such.u8"
                                       << "o.txt" << true << ""
                                       << "RDF file not found"
                                       << "o.txt";
        QTest::newRow("no fields") << dump << "o.txt" << false << ""
                                   << "Please specify output fields"
                                   << "o.txt";
        QTest::newRow("split 999") << dump << "o.txt" << true << "999"
                                   << "Minimum file split is in 1000 rows"
                                   << "o.txt";
        QTest::newRow("no output") << dump << "" << true << ""
                                   << "Please enter output file"
                                   << "";
        QTest::newRow("upper-case extension")
            << dump << "r.TXT" << true << ""
            << "Output file must be in .txt, .csv, .tab, or .asc extention\r\n"
               "or .sqlite or .db for an SQLite database,\r\n"
               "or be a postgresql:// URI for a PostgreSQL database."
            << "r.TXT.txt";
    }
    void validation() {
        QFETCH(QString, in);
        QFETCH(QString, outName);
        QFETCH(bool, fields);
        QFETCH(QString, split);
        QFETCH(QString, message);
        QFETCH(QString, outAfter);
        dumpEdit()->setText(in);
        outputEdit()->setText(outName);
        splitEdit()->setText(split);
        if (fields) fieldCommands()->click(fieldCommands()->band("fxField")->tool("Default"));
        w->parse();
        QVERIFY(idle());
        QCOMPARE(prompter.texts, QStringList{message});
        QCOMPARE(outputEdit()->text(), outAfter);
        QVERIFY2(main.states.isEmpty(), "nothing starts after a failed check");
        QVERIFY(process.started.isEmpty());
    }

    void fieldTools_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("rowAfter");
        const QStringList structure{"category_id", "name", "category_path"};
        QTest::newRow("up from row 2")
            << 2 << "Up" << QStringList{"category_id", "category_path", "name"} << 1;
        QTest::newRow("up on row 0") << 0 << "Up" << structure << 0;
        QTest::newRow("down from row 0")
            << 0 << "Down" << QStringList{"name", "category_id", "category_path"} << 1;
        QTest::newRow("down on last row") << 2 << "Down" << structure << 2;
        QTest::newRow("delete middle") << 1 << "Delete" << QStringList{"category_id", "category_path"} << 1;
    }
    void fieldTools() {
        QFETCH(int, row);
        QFETCH(QString, tool);
        QFETCH(QStringList, after);
        QFETCH(int, rowAfter);
        kindList()->setCurrentRow(0);
        fieldCommands()->click(fieldCommands()->band("fxField")->tool("Default"));
        fieldGrid()->setCurrentCell(row, 0);
        fieldCommands()->click(fieldCommands()->band("fxField")->tool(tool));
        QStringList names;
        for (int r = 0; r < fieldGrid()->rowCount(); ++r)
            names << fieldGrid()->item(r, 0)->text();
        QCOMPARE(names, after);
        QCOMPARE(fieldGrid()->currentRow(), rowAfter);
    }

    void fieldToolStates() {
        CommandBand* band = fieldCommands()->band("fxField");
        fieldCommands()->click(band->tool("Default"));
        QCOMPARE(fieldGrid()->rowCount(), 6); // content is the selected type
        QVERIFY(band->tool("Add")->enabled());
        fieldGrid()->setCurrentCell(0, 0);
        QVERIFY2(!band->tool("Edit")->enabled(), "built-in fields cannot be edited");
        JobSettings job = w->settings();
        job.fields = {{"{source}", "dump"}};
        w->applySettings(job);
        fieldGrid()->setCurrentCell(0, 0);
        QVERIFY(band->tool("Edit")->enabled());
        fieldCommands()->click(band->tool("Delete"));
        QCOMPARE(fieldGrid()->rowCount(), 0);
        QVERIFY(!band->tool("Add")->enabled());
        QVERIFY(!band->tool("Edit")->enabled());
        // The file type does not touch the list.
        fieldCommands()->click(band->tool("Default"));
        kindList()->setCurrentRow(0);
        QCOMPARE(fieldGrid()->rowCount(), 6);
    }

    // After Default, a restored job or a loaded project the first field is
    // the current one: Delete, Up, Down and Edit work without a click first.
    void fieldGridHasACurrentRow_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("editable"); // the first row is a constant field
        QTest::newRow("Default") << "default" << false;
        QTest::newRow("restored job") << "restored" << true;
        QTest::newRow("loaded project") << "project" << true;
    }
    void fieldGridHasACurrentRow() {
        QFETCH(QString, how);
        QFETCH(bool, editable);
        const FieldList fields{{"{source}", "dmoz"}, {"title", ""}, {"url", ""}};
        if (how == "default") {
            fieldCommands()->click(fieldCommands()->band("fxField")->tool("Default"));
        } else if (how == "restored") {
            RelaunchData d;
            d.job.fields = fields;
            d.reason = "nothing to do";
            w->resumeJob(QString::fromStdString(buildRelaunchLine(d, kDpi)));
            QVERIFY(idle());
        } else {
            JobSettings job;
            job.fields = fields;
            QVERIFY(writeProjectFile(out("p.mqp").toStdString(), job));
            QVERIFY(w->loadProject(out("p.mqp")));
        }
        CommandBand* band = fieldCommands()->band("fxField");
        QCOMPARE(fieldGrid()->currentRow(), 0);
        QVERIFY(band->tool("Add")->enabled());
        QCOMPARE(band->tool("Edit")->enabled(), editable);
        const int rows = fieldGrid()->rowCount();
        const QString second = fieldGrid()->item(1, 0)->text();
        fieldCommands()->click(band->tool("Down"));
        QCOMPARE(fieldGrid()->item(0, 0)->text(), second);
        QCOMPARE(fieldGrid()->currentRow(), 1);
        fieldCommands()->click(band->tool("Delete"));
        QCOMPARE(fieldGrid()->rowCount(), rows - 1);
    }

    // The repair switch: a damaged dump read to its end, with what was
    // mended in the summary; the switch survives the hand-over.
    void repairSwitchMendsAndTravels() {
        QFile f(out("damaged.u8"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<RDF xmlns:d=\"http://purl.org/dc/elements/1.0/\">\n<ExternalPage about=\"u?a=1&b=2\">"
                "<d:Title>Caf\xE9</d:Title></ExternalPage>\n</RDF>\n");
        f.close();
        fillValidJob(1, out("damaged.u8"));
        auto* repair = part<QCheckBox>("repairCheck");
        QVERIFY(!repair->isChecked());
        repair->setChecked(true);
        QVERIFY(w->settings().repair);
        w->runExtraction();
        QVERIFY(idle());
        QCOMPARE(main.summaries.size(), 1);
        const RunSummary& s = main.summaries.first();
        QCOMPARE(s.status, RunStatus::Done);
        QCOMPARE(s.repaired, std::string("1 byte re-read as Windows-1252, 1 \"&\" escaped"));
        QCOMPARE(s.repairNotes.size(), std::size_t(2));
        QVERIFY(readAll(out("o.txt")).find("\tCaf\xC3\xA9\t") != std::string::npos);

        // Off, the same dump stops at the byte, as it always did.
        repair->setChecked(false);
        w->runExtraction();
        QVERIFY(idle());
        QCOMPARE(main.summaries.size(), 1);
        QCOMPARE(prompter.texts.size(), 1);
        QVERIFY(prompter.texts.first().startsWith("Error : [Fatal] "));

        RelaunchData d;
        d.job.repair = true;
        d.reason = "nothing to do";
        w->resumeJob(QString::fromStdString(buildRelaunchLine(d, kDpi)));
        QVERIFY(idle());
        QVERIFY(repair->isChecked());
    }

    void kindCheckHandsTheJobOver() {
        fillValidJob(1, kSamples + "content.rdf.u8");
        filterEdit()->setText(" Top/Arts ");
        splitEdit()->setText("5000");
        w->parse();
        QVERIFY(idle());
        QCOMPARE(main.status.first(), QString("Cheking File Type..."));
        QCOMPARE(main.states.first(), CommandState::JobBusy);
        QCOMPARE(process.started.size(), 1);
        QCOMPARE(main.shutdowns, 1);
        RelaunchData d = parseRelaunchLine(process.started.first().toStdString(), kDpi);
        QVERIFY(process.started.first().startsWith("/apdumhs >dn> 1 >dn> "));
        QCOMPARE(d.reason, std::string("ISCONTENT"));
        QCOMPARE(d.job.filter, std::string(" Top/Arts "));
        QCOMPARE(d.summaryFilter, std::string("Top/Arts"));
        QCOMPARE(d.summarySplitFile, std::string("Yes"));
        QCOMPARE(d.job.fields.size(), std::size_t(6));
        QCOMPARE(d.placement.width, 640);
        QVERIFY(process.started.first().contains(" >dn> 105 >dn> 195 >dn> 9600 >dn> 7200 >dn> 0 >dn> "));
        QVERIFY2(d.counts.recordsFound > 0 && d.counts.recordsFound < 100, "the probe's count of start tags");
    }

    // The hand-over's line is a process's arguments, which any user may
    // list: it shows the output's password as "***", and the password goes
    // to the new process beside it (or stays, when no process starts).
    void handOverKeepsTheOutputPasswordOffTheLine_data() {
        QTest::addColumn<bool>("newProcessStarts");
        QTest::newRow("new process") << true;
        QTest::newRow("no new process") << false;
    }
    void handOverKeepsTheOutputPasswordOffTheLine() {
        QFETCH(bool, newProcessStarts);
        process.canStart = newProcessStarts;
        const QString uri = "postgresql://ann:s3cret@/dmoz?host=" + out("no-server");
        fillValidJob(1, kSamples + "content.rdf.u8");
        outputEdit()->setText(uri);
        emit outputEdit()->editingFinished();
        w->parse();
        QVERIFY(idle());
        QVERIFY2(process.started.size() == 1, qPrintable(prompter.texts.join("|")));
        QVERIFY2(!process.started.first().contains("s3cret"), qPrintable(process.started.first()));
        QVERIFY(process.started.first().contains(" >dn> postgresql://ann:***@/dmoz?host="));
        QCOMPARE(process.secrets, QStringList{uri});
        if (newProcessStarts) {
            // The new process: its window takes the password back.
            const QString line = process.started.first();
            const QString secret = process.secrets.first();
            w.reset();
            init();
            process.handedSecret = secret;
            w->resumeJob(line);
        }
        QVERIFY(idle());
        QCOMPARE(w->settings().outputPath, uri.toStdString());
        QCOMPARE(outputEdit()->text(), "postgresql://ann:***@/dmoz?host=" + out("no-server"));
        // There is no server: the run says so, naming the database, never the password.
        QVERIFY2(prompter.texts.join("|").contains("Cannot connect to the database dmoz"),
                 qPrintable(prompter.texts.join("|")));
        QVERIFY(!prompter.texts.join("|").contains("s3cret"));
    }

    // An XML file that is not a dump: the check ends without a verdict and
    // says so (the status line must not stay on "Cheking File Type...").
    void kindCheckWithoutVerdictExplainsAndReturnsToReady() {
        QString small = out("small.xml");
        QFile f(small);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<RDF><a/><b/></RDF>");
        f.close();
        fillValidJob(1, small);
        w->parse();
        QVERIFY(idle());
        QVERIFY(process.started.isEmpty());
        QCOMPARE(prompter.texts, QStringList{QString::fromStdString(noVerdictMessage(small.toStdString()))});
        QVERIFY(prompter.texts.first().startsWith("No verdict: " + small +
                                                  " ended within its first 1000 start tags"));
        QCOMPARE(main.status.last(), QString(""));
        QCOMPARE(main.states.last(), CommandState::Ready);
        QVERIFY(inputsFrame()->isEnabled());
        QVERIFY(!w->isRunning());
    }

    void exampleRelaunchLineRestoresAStoppedJob() {
        w->resumeJob(
            "/apdumhs >dn> 1 >dn> C:\\rdf\\content.rdf.u8 >dn> C:\\out\\links.txt >dn> link_id;;title; "
            ">dn> Top/Arts >dn> 5000 >dn> 0 >dn> 0 >dn> 9600 >dn> 7200 >dn> 0 >dn> 120 >dn> 250 >dn> 1 "
            ">dn> 41.5 >dn> Top/Arts >dn> Yes >dn> stop");
        QCOMPARE(dumpEdit()->text(), QString("C:\\rdf\\content.rdf.u8"));
        QCOMPARE(outputEdit()->text(), QString("C:\\out\\links.txt"));
        QCOMPARE(fieldGrid()->rowCount(), 2);
        QCOMPARE(fieldGrid()->item(1, 0)->text(), QString("title"));
        QCOMPARE(splitEdit()->text(), QString("5000"));
        QCOMPARE(main.place, QRect(0, 0, 640, 480));
        QCOMPARE(main.summaries.size(), 1);
        const RunSummary& s = main.summaries.first();
        QCOMPARE(s.status, RunStatus::Canceled);
        QCOMPARE(s.recordsFound, std::uint64_t(120));
        QCOMPARE(s.recordsTotal, std::uint64_t(250));
        QCOMPARE(s.filesCreated, std::uint64_t(1));
        QCOMPARE(s.totalSeconds, 41.5);
        QCOMPARE(s.fileType, std::string("Links within each category"));
        QVERIFY(fieldCommands()->band("fxField")->tool("Add")->enabled());
    }

    void secondLoadReasons_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("dump");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("answer"); // to the unknown-kind question: 1 Yes, 0 No
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("runs");
        QTest::newRow("structure fits") << 0 << "structure.rdf.u8"
                                        << "ISSTRUCTURE" << 0 << "" << true;
        QTest::newRow("content fits") << 1 << "content.rdf.u8"
                                      << "ISCONTENT" << 0 << "" << true;
        QTest::newRow("structure for content")
            << 1 << "structure.rdf.u8"
            << "ISSTRUCTURE" << 0
            << "Wrong .RDF file, STRUCTURE RDF detected. Please select CONTENT RDF file.\r\nProcess aborted."
            << false;
        QTest::newRow("content for structure")
            << 0 << "content.rdf.u8"
            << "ISCONTENT" << 0
            << "Wrong .RDF file, CONTENT RDF detected. Please select STRUCTURE RDF file.\r\nProcess aborted."
            << false;
        QTest::newRow("unknown, yes")
            << 1 << "content.rdf.u8"
            << "ISUNKNOWN" << 1 << "Wrong .RDF file, UNKNOWN RDF format\r\ndo you want to continue?" << true;
        QTest::newRow("unknown, no") << 1 << "content.rdf.u8"
                                     << "ISUNKNOWN" << 0
                                     << "Wrong .RDF file, UNKNOWN RDF format\r\ndo you want to continue?"
                                     << false;
        QTest::newRow("other reason") << 1 << "content.rdf.u8"
                                      << "whatever" << 0 << "" << false;
    }
    void secondLoadReasons() {
        QFETCH(int, list);
        QFETCH(QString, dump);
        QFETCH(QString, reason);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, runs);
        QFile::remove(out("r.txt"));
        if (answer) prompter.answers.push_back(Prompter::Answer::Yes);
        RelaunchData d;
        d.job.dumpKind = dumpKindFromIndex(list);
        d.job.dumpPath = (kSamples + dump).toStdString();
        d.job.outputPath = out("r.txt").toStdString();
        d.job.fields = defaultFields(dumpKindFromIndex(list));
        d.reason = reason.toStdString();
        w->resumeJob(QString::fromStdString(buildRelaunchLine(d, kDpi)));
        QVERIFY(idle());
        QCOMPARE(prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(QFile::exists(out("r.txt")), runs);
        QCOMPARE(main.summaries.size(), runs ? 1 : 0);
        if (runs) {
            QCOMPARE(main.summaries.first().status, RunStatus::Done);
            QCOMPARE(main.summaries.first().recordsFound, std::uint64_t(300));
        }
        QVERIFY(inputsFrame()->isEnabled());
    }

    void wholeRunLeavesTheResultValues() {
        fillValidJob(1, kSamples + "content.rdf.u8");
        splitEdit()->setText("1000");
        w->runExtraction();
        QVERIFY(idle());
        QCOMPARE(main.summaries.size(), 1);
        const RunSummary& s = main.summaries.first();
        QCOMPARE(s.status, RunStatus::Done);
        QCOMPARE(s.recordsFound, std::uint64_t(300));
        QCOMPARE(s.recordsTotal, std::uint64_t(300));
        QCOMPARE(s.filesCreated, std::uint64_t(1));
        QCOMPARE(s.splitFile, std::string("Yes"));
        QCOMPARE(s.filter, std::string("No"));
        QVERIFY(s.totalSeconds > 0);
        QVERIFY(main.status.contains("PARSING..."));
        QVERIFY(main.status.contains("current record:300 found:300 records"));
        QCOMPARE(main.status.last(), QString(""));
        QCOMPARE(main.states.first(), CommandState::JobBusy);
        QCOMPARE(main.states.last(), CommandState::Ready);
        QVERIFY(!progressTimer()->isActive());
        QCOMPARE(lines(readAll(out("o.txt"))), 300);
        QVERIFY(!w->isRunning());
    }

    void truncatedDumpTakesTheErrorPath() {
        std::string dump = readAll(kSamples + "content.rdf.u8");
        QFile f(out("cut.u8"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dump.substr(0, dump.size() / 2).c_str());
        f.close();
        fillValidJob(1, out("cut.u8"));
        w->runExtraction();
        QVERIFY(idle());
        QCOMPARE(prompter.texts.size(), 1);
        QRegularExpression shape(R"(^Error : \[Fatal\] .+ -?\d+ \(\d+,\d+\)\r\n[0-9.]+ Seconds$)");
        QVERIFY2(shape.match(prompter.texts.first()).hasMatch(), qPrintable(prompter.texts.first()));
        QVERIFY(main.summaries.isEmpty());
        QCOMPARE(main.states.last(), CommandState::Ready);
        QVERIFY(!progressTimer()->isActive());
        QVERIFY(inputsFrame()->isEnabled() && !stopFrame()->isVisibleTo(w.get()));
        int written = lines(readAll(out("o.txt")));
        QVERIFY2(written > 0 && written < 300, "rows before the break stay");
    }

    // A run that fails half-way through a dump small enough to be read
    // ahead whole: the bar shows the half the parse reached, stays there
    // while the message is open and after it, and goes when the next run starts.
    void failedRunLeavesTheBarWhereTheParseStopped() {
        const std::string dump = contentDumpBrokenAt(800, 400);
        QVERIFY(dump.size() < 256 * 1024);
        QFile f(out("broken.u8"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dump.data(), static_cast<qint64>(dump.size()));
        f.close();
        fillValidJob(1, out("broken.u8"));
        double whileOpen = -2;
        prompter.whileOpen = [&] {
            QTest::qWait(700); // the progress timer would tick here
            whileOpen = main.progress.isEmpty() ? -2 : main.progress.last();
        };
        w->runExtraction();
        QVERIFY(idle());
        QCOMPARE(prompter.texts.size(), 1);
        QVERIFY2(whileOpen > 0.45 && whileOpen < 0.55, qPrintable(QString::number(whileOpen)));
        QCOMPARE(main.progress.last(), whileOpen);
        QVERIFY(!progressTimer()->isActive());

        const qsizetype before = main.progress.size();
        prompter.whileOpen = nullptr;
        fillValidJob(1, kSamples + "content.rdf.u8");
        w->parse();
        QVERIFY(idle());
        QVERIFY(main.progress.size() > before);
        QCOMPARE(main.progress.at(before), -1.0);
    }

    // Under the message, what to do about the common causes, and nothing
    // for any other error.
    void failureHints_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<bool>("kindCheck");
        QTest::addColumn<QString>("hint");
        const QString notXml = "The file is empty or is not an XML dump.";
        const QString repair = "Tick \"Repair invalid characters\" (tallowby-cli: --repair) to read it.";
        std::string badByte = contentDump(5);
        badByte.replace(badByte.find("Site 3<"), 6,
                        "Site\xE9"
                        "3");
        QTest::newRow("empty file") << QByteArray() << true << notXml;
        QTest::newRow("plain text") << QByteArray("Top/Arts\tArts\r\n") << true << notXml;
        QTest::newRow("bad UTF-8 byte") << QByteArray::fromStdString(badByte) << false << repair;
        QTest::newRow("tag mismatch")
            << QByteArray::fromStdString(contentDumpBrokenAt(5, 3)) << false << QString();
    }
    void failureHints() {
        QFETCH(QByteArray, dump);
        QFETCH(bool, kindCheck);
        QFETCH(QString, hint);
        QFile f(out("dump.u8"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dump);
        f.close();
        fillValidJob(1, out("dump.u8"));
        if (kindCheck)
            w->parse();
        else
            w->runExtraction();
        QVERIFY(idle());
        QCOMPARE(prompter.texts.size(), 1);
        const QString text = prompter.texts.first();
        QVERIFY2(text.startsWith("Error : [Fatal]"), qPrintable(text));
        QStringList lines = text.split("\r\n");
        if (hint.isEmpty()) {
            QCOMPARE(lines.size(), 2);
            QVERIFY(lines.last().endsWith(" Seconds"));
        } else {
            QCOMPARE(lines.size(), 3);
            QVERIFY(lines.at(1).endsWith(" Seconds"));
            QCOMPARE(lines.last(), hint);
        }
    }

    void missingDumpAtRunTime() {
        fillValidJob(1, out("gone.u8"));
        w->runExtraction();
        QVERIFY(idle());
        QCOMPARE(prompter.texts.size(), 1);
        QVERIFY(prompter.texts.first().startsWith("Error : File not found\r\n"));
        QVERIFY(prompter.texts.first().endsWith(" Seconds"));
    }

    // While the question is open the run waits: nothing more is written
    // until the user answers.
    void stopAnsweredNoLetsTheRunFinish() {
        fillValidJob(1, bigDump());
        std::uint64_t asked = 0, later = 0;
        prompter.whileOpen = [&] {
            QTest::qWait(50); // the run reaches the end of the element it is in, and waits there
            asked = w->currentCounts().recordsFound;
            QTest::qWait(100);
            later = w->currentCounts().recordsFound;
        };
        w->runExtraction();
        QVERIFY(rowsCounted());
        w->stop();
        QVERIFY(idle());
        QCOMPARE(prompter.texts, QStringList{"You're going to cancel the process, are you sure?"});
        QVERIFY(asked > 0 && asked < 400000);
        QCOMPARE(later, asked);
        QCOMPARE(main.summaries.size(), 1);
        QCOMPARE(main.summaries.first().status, RunStatus::Done);
        QCOMPARE(main.summaries.first().recordsFound, std::uint64_t(400000));
        QVERIFY(process.started.isEmpty());
    }

    // The hand-over carries the counts of the moment the user answered.
    void stopAnsweredYesHandsOverWithRowsKept() {
        fillValidJob(1, bigDump());
        prompter.answers.push_back(Prompter::Answer::Yes);
        std::uint64_t answered = 0;
        prompter.whileOpen = [&] {
            QTest::qWait(50);
            answered = w->currentCounts().recordsFound;
        };
        w->runExtraction();
        QVERIFY(rowsCounted());
        w->stop();
        QVERIFY(idle());
        QVERIFY(main.summaries.isEmpty());
        QCOMPARE(process.started.size(), 1);
        QCOMPARE(main.shutdowns, 1);
        RelaunchData d = parseRelaunchLine(process.started.first().toStdString(), kDpi);
        QCOMPARE(d.reason, std::string("stop"));
        QVERIFY(d.counts.recordsFound > 0 && d.counts.recordsFound < 400000);
        QCOMPARE(d.counts.recordsFound, answered);
        QCOMPARE(d.counts.recordsTotal, d.counts.recordsFound);
        QCOMPARE(d.counts.filesCreated, 1u);
        std::string data = readAll(out("o.txt"));
        QCOMPARE(lines(data), static_cast<int>(d.counts.recordsFound));
        QVERIFY(data.size() >= 2 && data.substr(data.size() - 2) == "\r\n");
    }

    // STOP cancels a running extraction and nothing else: with no run there
    // is no question and no hand-over.
    void stopWithoutARunDoesNothing_data() {
        QTest::addColumn<bool>("afterARun");
        QTest::newRow("new window") << false;
        QTest::newRow("after a run") << true;
    }
    void stopWithoutARunDoesNothing() {
        QFETCH(bool, afterARun);
        fillValidJob(1, kSamples + "content.rdf.u8");
        if (afterARun) {
            w->runExtraction();
            QVERIFY(idle());
            QCOMPARE(main.summaries.size(), 1);
        }
        prompter.answers.push_back(Prompter::Answer::Yes);
        w->stop();
        QVERIFY(prompter.texts.isEmpty());
        QVERIFY(process.started.isEmpty());
        QCOMPARE(main.shutdowns, 0);
        QVERIFY(!w->handedOver());
    }

    // No new process could be started: rather than end and lose the job,
    // this process carries on with it as the new one would have.
    void handOverThatCannotStartCarriesOnHere() {
        process.canStart = false;
        fillValidJob(1, kSamples + "content.rdf.u8");
        w->parse();
        QVERIFY(idle());
        QCOMPARE(process.started.size(), 1);
        QCOMPARE(main.shutdowns, 0);
        QCOMPARE(main.summaries.size(), 1);
        QCOMPARE(main.summaries.first().status, RunStatus::Done);
        QCOMPARE(lines(readAll(out("o.txt"))), 300);
        QVERIFY(inputsFrame()->isEnabled());

        prompter.answers.push_back(Prompter::Answer::Yes);
        fillValidJob(1, bigDump());
        w->runExtraction();
        QVERIFY(rowsCounted());
        w->stop();
        QVERIFY(idle());
        QCOMPARE(main.summaries.size(), 2);
        QCOMPARE(main.summaries.last().status, RunStatus::Canceled);
        QCOMPARE(main.summaries.last().recordsFound,
                 static_cast<std::uint64_t>(lines(readAll(out("o.txt")))));
        QVERIFY(inputsFrame()->isEnabled());
    }

    // A password typed into a URI shows as "***" once typed, stays with the
    // window for its runs (an edit elsewhere in the URI keeps it), and never
    // reaches a project file.
    void outputPasswordIsMasked() {
        outputEdit()->setText("postgresql://ann:s3cret@db.example/dmoz");
        emit outputEdit()->editingFinished();
        QCOMPARE(outputEdit()->text(), QString("postgresql://ann:***@db.example/dmoz"));
        QCOMPARE(w->settings().outputPath, std::string("postgresql://ann:s3cret@db.example/dmoz"));
        outputEdit()->setText("postgresql://ann:***@db.example/other");
        emit outputEdit()->editingFinished();
        QCOMPARE(w->settings().outputPath, std::string("postgresql://ann:s3cret@db.example/other"));
        QVERIFY(w->saveProject(out("pg.mqp")));
        const std::string stored = readAll(out("pg.mqp"));
        QVERIFY2(stored.find("s3cret") == std::string::npos &&
                     stored.find("postgresql://ann@db.example/other") != std::string::npos,
                 stored.c_str());
        QVERIFY(w->loadProject(out("pg.mqp")));
        QCOMPARE(outputEdit()->text(), QString("postgresql://ann@db.example/other"));
        outputEdit()->setText("/o/links.txt");
        emit outputEdit()->editingFinished();
        QCOMPARE(w->settings().outputPath, std::string("/o/links.txt"));
    }

    void enterMovesTheFocusOn() {
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        dumpEdit()->setFocus();
        QTest::keyClick(dumpEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(outputEdit()));
        QTest::keyClick(outputEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(kindList()));
    }

    void droppedDumpFillsTheInput() {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/data/dumps/content.rdf.u8.gz")});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &drop);
        QCOMPARE(dumpEdit()->text(), QString("/data/dumps/content.rdf.u8.gz"));
    }

    // A project names its files relative to its own folder; the window holds
    // them resolved, runs them from anywhere and saves what it holds.
    void projectPathsAreReadFromTheProjectFolder() {
        QVERIFY(QDir(dir.path()).mkpath("jobs"));
        QVERIFY(QFile::copy(kSamples + "content.rdf.u8", out("jobs/content.rdf.u8")));
        QFile f(out("jobs/job.mqp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(" 1 \r\n./content.rdf.u8\r\n../links.txt\r\nlink_id;\r\n\r\n\r\n");
        f.close();
        QVERIFY(w->loadProject(out("jobs/job.mqp")));
        QCOMPARE(dumpEdit()->text(), out("jobs/content.rdf.u8"));
        QCOMPARE(outputEdit()->text(), out("links.txt"));
        w->runExtraction();
        QVERIFY(idle());
        QVERIFY2(prompter.texts.isEmpty(), qPrintable(prompter.texts.join("|")));
        QCOMPARE(lines(readAll(out("links.txt"))), 300);
        QVERIFY(w->saveProject(out("saved.mqp")));
        auto saved = readProjectFile(out("saved.mqp").toStdString());
        QVERIFY(saved);
        QCOMPARE(QString::fromStdString(saved->dumpPath), out("jobs/content.rdf.u8"));
    }

    void dumpDialogOffersTheNamesDumpsHave() {
        w->browseDump();
        QCOMPARE(main.dialogs.last.title, QString("Open RDF File"));
        const QStringList parts = main.dialogs.last.filter.split('|');
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(1).split(';'), (QStringList{"*.rdf.u8", "*.rdf", "*.u8", "*.xml", "*.rdf.u8.gz",
                                                      "*.rdf.gz", "*.u8.gz", "*.xml.gz"}));
        QCOMPARE(parts.at(2), QString("All Files (*.*)"));
        QCOMPARE(parts.at(3), QString("*.*"));
    }

    // The filter's caption changes width with the file type; the column of
    // boxes beside the captions stays where it is.
    void inputColumnStaysPutWhenTheFileTypeChanges() {
        w->resize(600, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        kindList()->setCurrentRow(0);
        QApplication::processEvents();
        const int structureX = dumpEdit()->x();
        kindList()->setCurrentRow(1);
        QApplication::processEvents();
        QCOMPARE(dumpEdit()->x(), structureX);
        QCOMPARE(filterEdit()->x(), structureX);
    }

    void browseRemembersTheFolder() {
        main.dialogs.next = FileChoice{"/data/dumps/content.rdf.u8", "content.rdf.u8"};
        w->browseDump();
        QCOMPARE(main.dialogs.last.title, QString("Open RDF File"));
        QCOMPARE(main.dialogs.last.options, FileDialogOptions(FileDialogOption::MustExist));
        QCOMPARE(dumpEdit()->text(), QString("/data/dumps/content.rdf.u8"));
        QCOMPARE(main.remembered.dumpFolder, std::string("/data/dumps/"));
        QCOMPARE(main.folderWrites, 1);
        main.dialogs.next.reset(); // cancelled
        w->browseOutput();
        QCOMPARE(main.dialogs.last.title, QString("Save output"));
        QCOMPARE(main.dialogs.last.options, FileDialogOptions(FileDialogOption::ConfirmOverwrite));
        QCOMPARE(main.folderWrites, 1);
        QCOMPARE(outputEdit()->text(), QString(""));
    }
};

QTEST_MAIN(JobWindowTest)
#include "JobWindowTest.moc"
