// The job window driven as a user would, with the main window, message
// boxes, the clock and process start scripted: validation, the kind check
// and its hand-over, the restored job for every reason, a whole run, the
// error path and STOP.

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QListWidget>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <fstream>
#include <sstream>

#include "CommandBar.h"
#include "RelaunchLine.h"
#include "frmParse.h"

using namespace tallowby;

namespace {

// Records every message text shown. Boxes with only an Ok button return Ok without taking from the
// queue, so queued answers line up with questions alone.
struct FakePrompter : Prompter {
    QStringList texts;
    std::deque<Answer> answers; // for Yes/No questions, in order; default No
    Answer message(const QString& text, Buttons buttons, Icon, const QString&) override {
        texts << text;
        if (buttons == Buttons::Ok) return Answer::Ok;
        if (answers.empty()) return Answer::No;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Records each text the window tries to start a new process with, and reports success or failure
// from canStart. exitNow does nothing, so the test process keeps running after a hand-over.
struct FakeProcess : ProcessControl {
    QStringList started;
    bool canStart = true;
    bool startSelf(const QString& text) override {
        started << text;
        return canStart;
    }
    void exitNow(int) override {}
};

// Each call moves time on by step before returning it: the first call gives 5000.001, the next
// 5000.002. Every measured span is therefore above zero. The clock is not reset between tests, so
// time keeps rising across the whole run.
struct FakeClock : Clock {
    double t = 5000;
    double step = 0.001;
    double seconds() override { return t += step; }
};

// Both open and save store the request in last and return the preset next. Resetting next makes a
// dialog behave as if it were cancelled.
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

// Stands in for the main window and records what the job window asks of it: status texts, command
// bar state triples, shutdown and folder-write counts, and the summaries shown.
struct FakeMain : MainLink {
    QStringList status;
    QList<std::tuple<bool, bool, bool>> states;
    int shutdowns = 0;
    int folderWrites = 0;
    // The job window reads this placement back; its width of 9600 is the value the relaunch tests
    // expect.
    Placement place{100, 200, 9600, 7200, 0};
    QList<RunSummary> summaries;
    FakeDialogs dialogs;
    RememberedFolders remembered;
    // Stays null until init has built the window, so state changes made during construction reach
    // no window.
    frmParse* window = nullptr;

    void SetStatusText(const QString& t) override { status << t; }
    // When the second flag is false and a window is linked, the busy look follows the first flag.
    // (false,false,false) turns the busy look on and (true,false,false) turns it off.
    void SetCommandBarState(bool r, bool l, bool v) override {
        states << std::make_tuple(r, l, v);
        if (!l && window) window->setBusyLook(!r);
    }
    void ShutDown() override { ++shutdowns; }
    FileDialogs& cdlg() override { return dialogs; }
    RememberedFolders& folders() override { return remembered; }
    void WriteRememberedFolders() override { ++folderWrites; }
    Placement placement() const override { return place; }
    void setPlacement(const Placement& p) override { place = p; }
    void showJobWindow() override {}
    void showSummary(const RunSummary& v) override { summaries << v; }
    void showProgress(double, double) override {}
};

// Reads the whole file in binary mode, so each \r\n stays as written. A file that cannot be opened
// yields an empty string.
std::string readAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts only '\n'. A row ending in \r\n counts once, and a final row with no line end is not
// counted.
int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// The sample folder comes from the TALLOWBY_SOURCE_DIR environment variable. If it is unset, the
// path starts at "/samples/".
const QString kSamples = QString(qgetenv("TALLOWBY_SOURCE_DIR")) + "/samples/";

} // namespace

// Drives frmParse through its widgets and public slots, with every outside service replaced by the
// fakes above. Each test gets fresh fakes and a new window from init.
class ParseWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    FakeMain main;
    FakePrompter prompter;
    FakeProcess process;
    FakeClock clock;
    // Declared after the fakes it holds references to, so it is destroyed before them.
    std::unique_ptr<frmParse> w;

    // Output paths sit in a temporary folder that is removed together with the test object.
    QString out(const QString& name) const { return dir.filePath(name); }

    // Builds a job that passes every check cmdParse_Click makes. It sets the list row, the input,
    // the output o.txt and, through the Default tool, the fields for that row. The split box is
    // left as it was.
    void fillValidJob(int list, const QString& dump) {
        w->Lst->setCurrentRow(list);
        w->txtIn->setText(dump);
        w->txtOut->setText(out("o.txt"));
        w->Xab->click(w->Xab->band("fxField")->tool("Default"));
    }

private slots:
    // The window is rebuilt for each test. Its pointer is linked into main only after
    // construction.
    void init() {
        main = FakeMain();
        prompter = FakePrompter();
        process = FakeProcess();
        w = std::make_unique<frmParse>(main, prompter, process, clock);
        main.window = w.get();
    }
    // Destroys the window before the next init replaces the fakes it uses.
    void cleanup() { w.reset(); }

    // A new window starts on row 1 with an empty field table, so Add and Edit start disabled.
    // Moving to row 0 changes the label text.
    void newWindowState() {
        QCOMPARE(w->Lst->currentRow(), 1);
        QCOMPARE(w->lbl[4]->text(), QString("Category Path Filter"));
        QCOMPARE(w->Fxc->rowCount(), 0);
        CommandBand* band = w->Xab->band("fxField");
        QVERIFY(!band->tool("Add")->enabled());
        QVERIFY(!band->tool("Edit")->enabled());
        w->Lst->setCurrentRow(0);
        QCOMPARE(w->lbl[4]->text(), QString("Set a root"));
    }

    // Each row breaks one check and expects only its own message. Only the upper-case extension
    // row changes the output box: ".txt" is appended, so "r.TXT" becomes "r.TXT.txt".
    void validation_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("outName");
        QTest::addColumn<bool>("fields");
        QTest::addColumn<QString>("split");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("outAfter");
        const QString dump = kSamples + "content.rdf.u8";
        QTest::newRow("no input") << "" << "o.txt" << true << "" << "Please select file name to parse" << "o.txt";
        QTest::newRow("input missing") << "/no/such.u8" << "o.txt" << true << "" << "RDF file not found" << "o.txt";
        QTest::newRow("no fields") << dump << "o.txt" << false << "" << "Please specify output fields" << "o.txt";
        QTest::newRow("split 999") << dump << "o.txt" << true << "999" << "Minimum file split is in 1000 rows"
                                   << "o.txt";
        QTest::newRow("no output") << dump << "" << true << "" << "Please enter output file" << "";
        QTest::newRow("upper-case extension")
            << dump << "r.TXT" << true << ""
            << "Output file must be in .txt, .csv, .tab, or .asc extention" << "r.TXT.txt";
    }
    // Fields are loaded only when the row asks for them. An empty state list proves a failed check
    // returns before the command bar is touched or any process is started.
    void validation() {
        QFETCH(QString, in);
        QFETCH(QString, outName);
        QFETCH(bool, fields);
        QFETCH(QString, split);
        QFETCH(QString, message);
        QFETCH(QString, outAfter);
        w->txtIn->setText(in);
        w->txtOut->setText(outName);
        w->txtSplit->setText(split);
        if (fields) w->LoadContentFields();
        w->cmdParse_Click();
        QCOMPARE(prompter.texts, QStringList{message});
        QCOMPARE(w->txtOut->text(), outAfter);
        QVERIFY2(main.states.isEmpty(), "nothing starts after a failed check");
        QVERIFY(process.started.isEmpty());
    }

    // Every row starts from the row 0 default fields: category_id, name, category_path. Up on the
    // first row and Down on the last row leave the order and the current row unchanged. Deleting
    // row 1 leaves row 1 current, now holding category_path.
    void fieldTools_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("rowAfter");
        const QStringList structure{"category_id", "name", "category_path"};
        QTest::newRow("up from row 2") << 2 << "Up" << QStringList{"category_id", "category_path", "name"} << 1;
        QTest::newRow("up on row 0") << 0 << "Up" << structure << 0;
        QTest::newRow("down from row 0") << 0 << "Down" << QStringList{"name", "category_id", "category_path"} << 1;
        QTest::newRow("down on last row") << 2 << "Down" << structure << 2;
        QTest::newRow("delete middle") << 1 << "Delete" << QStringList{"category_id", "category_path"} << 1;
    }
    void fieldTools() {
        QFETCH(int, row);
        QFETCH(QString, tool);
        QFETCH(QStringList, after);
        QFETCH(int, rowAfter);
        // Row 0 is chosen before Default so that Default loads the three fields named in the data
        // table.
        w->Lst->setCurrentRow(0);
        w->Xab->click(w->Xab->band("fxField")->tool("Default"));
        w->Fxc->setCurrentCell(row, 0);
        w->Xab->click(w->Xab->band("fxField")->tool(tool));
        QStringList names;
        for (int r = 0; r < w->Fxc->rowCount(); ++r) names << w->Fxc->item(r, 0)->text();
        QCOMPARE(names, after);
        QCOMPARE(w->Fxc->currentRow(), rowAfter);
    }

    // Default on the starting row 1 gives 6 built-in fields, which Add allows but Edit refuses. A
    // custom "{source}" field, set through settings, makes Edit available. Deleting the only row
    // disables both tools.
    void fieldToolStates() {
        CommandBand* band = w->Xab->band("fxField");
        w->Xab->click(band->tool("Default"));
        QCOMPARE(w->Fxc->rowCount(), 6); // content is the selected type
        QVERIFY(band->tool("Add")->enabled());
        w->Fxc->setCurrentCell(0, 0);
        QVERIFY2(!band->tool("Edit")->enabled(), "built-in fields cannot be edited");
        // The settings round trip replaces only the field list and keeps the rest of the job.
        JobSettings job = w->settings();
        job.Fxc = {{"{source}", "dump"}};
        w->applySettings(job);
        w->Fxc->setCurrentCell(0, 0);
        // Called directly so the tool states are worked out again for the new current cell.
        w->fxc_SelChange();
        QVERIFY(band->tool("Edit")->enabled());
        w->Xab->click(band->tool("Delete"));
        QCOMPARE(w->Fxc->rowCount(), 0);
        QVERIFY(!band->tool("Add")->enabled());
        QVERIFY(!band->tool("Edit")->enabled());
        // The file type does not touch the list.
        w->Xab->click(band->tool("Default"));
        w->Lst->setCurrentRow(0);
        QCOMPARE(w->Fxc->rowCount(), 6);
    }

    // With a valid job, cmdParse_Click shows the checking status and disables the command bar. It
    // then starts exactly one new process and shuts down. The relaunch line, parsed back, keeps
    // the filter with its spaces while SumFilter holds it trimmed. A split of 5000 gives "Yes",
    // all 6 fields are kept, the width comes from the placement, and Cur holds a small probe
    // count.
    void kindCheckHandsTheJobOver() {
        fillValidJob(1, kSamples + "content.rdf.u8");
        w->txtFilter->setText(" Top/Arts ");
        w->txtSplit->setText("5000");
        w->cmdParse_Click();
        QCOMPARE(main.status.first(), QString("Cheking File Type..."));
        QCOMPARE(main.states.first(), std::make_tuple(false, false, false));
        QCOMPARE(process.started.size(), 1);
        QCOMPARE(main.shutdowns, 1);
        RelaunchData d = parseRelaunchLine(process.started.first().toStdString());
        QVERIFY(process.started.first().startsWith("/apdumhs >dn> 1 >dn> "));
        QCOMPARE(d.reason, std::string("ISCONTENT"));
        QCOMPARE(d.txtFilter, std::string(" Top/Arts "));
        QCOMPARE(d.SumFilter, std::string("Top/Arts"));
        QCOMPARE(d.SumSplitFile, std::string("Yes"));
        QCOMPARE(d.fields.size(), std::size_t(6));
        QCOMPARE(d.width, 9600.0);
        QVERIFY2(d.Cur > 0 && d.Cur < 100, "the probe's count of start tags");
    }

    // A file with only two child tags gives the probe no verdict. Nothing is started and no
    // message appears, the command bar returns to (true,false,false), Parse is enabled again, and
    // Handler is cleared.
    void kindCheckWithoutVerdictEndsQuietly() {
        QString small = out("small.xml");
        QFile f(small);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<RDF><a/><b/></RDF>");
        f.close();
        fillValidJob(1, small);
        w->cmdParse_Click();
        QVERIFY(process.started.isEmpty());
        QVERIFY(prompter.texts.isEmpty());
        QCOMPARE(main.states.last(), std::make_tuple(true, false, false));
        QVERIFY(w->fmParse->isEnabled());
        QVERIFY(!w->Handler);
    }

    // The field part "link_id;;title;" gives two rows, so its empty entries add none. The "stop"
    // reason shows a summary marked Canceled, filled from the counts and time in the line. List
    // index 1 gives the links file type.
    void exampleRelaunchLineRestoresAStoppedJob() {
        w->SecondLoad("/apdumhs >dn> 1 >dn> C:\\rdf\\content.rdf.u8 >dn> C:\\out\\links.txt >dn> link_id;;title; "
                      ">dn> Top/Arts >dn> 5000 >dn> 0 >dn> 0 >dn> 9600 >dn> 7200 >dn> 0 >dn> 120 >dn> 250 >dn> 1 "
                      ">dn> 41.5 >dn> Top/Arts >dn> Yes >dn> stop");
        QCOMPARE(w->txtIn->text(), QString("C:\\rdf\\content.rdf.u8"));
        QCOMPARE(w->txtOut->text(), QString("C:\\out\\links.txt"));
        QCOMPARE(w->Fxc->rowCount(), 2);
        QCOMPARE(w->Fxc->item(1, 0)->text(), QString("title"));
        QCOMPARE(w->txtSplit->text(), QString("5000"));
        QCOMPARE(main.place.width, 9600.0);
        QCOMPARE(main.summaries.size(), 1);
        const RunSummary& s = main.summaries.first();
        QCOMPARE(s.SumStatus, std::string("Canceled"));
        QCOMPARE(s.SumRecordFound, 120.0);
        QCOMPARE(s.SumTotalRecord, 250.0);
        QCOMPARE(s.SumCreatedFile, 1.0);
        QCOMPARE(s.SumTotalTime, 41.5);
        QCOMPARE(s.SumFileType, std::string("Links within each category"));
        QVERIFY(w->Xab->band("fxField")->tool("Add")->enabled());
    }

    // An empty message means no prompt is expected. runs means the output file is created and a
    // Done summary with 300 records is shown.
    void secondLoadReasons_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("dump");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("answer"); // to the unknown-kind question: 1 Yes, 0 No
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("runs");
        QTest::newRow("structure fits") << 0 << "structure.rdf.u8" << "ISSTRUCTURE" << 0 << "" << true;
        QTest::newRow("content fits") << 1 << "content.rdf.u8" << "ISCONTENT" << 0 << "" << true;
        QTest::newRow("structure for content")
            << 1 << "structure.rdf.u8" << "ISSTRUCTURE" << 0
            << "Wrong .RDF file, STRUCTURE RDF detected. Please select CONTENT RDF file.\r\nProcess aborted." << false;
        QTest::newRow("content for structure")
            << 0 << "content.rdf.u8" << "ISCONTENT" << 0
            << "Wrong .RDF file, CONTENT RDF detected. Please select STRUCTURE RDF file.\r\nProcess aborted." << false;
        QTest::newRow("unknown, yes") << 1 << "content.rdf.u8" << "ISUNKNOWN" << 1
                                      << "Wrong .RDF file, UNKNOWN RDF format\r\ndo you want to continue?" << true;
        QTest::newRow("unknown, no") << 1 << "content.rdf.u8" << "ISUNKNOWN" << 0
                                     << "Wrong .RDF file, UNKNOWN RDF format\r\ndo you want to continue?" << false;
        QTest::newRow("other reason") << 1 << "content.rdf.u8" << "whatever" << 0 << "" << false;
    }
    void secondLoadReasons() {
        QFETCH(int, list);
        QFETCH(QString, dump);
        QFETCH(QString, reason);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, runs);
        // Removed first so that the file's presence shows whether this row ran.
        QFile::remove(out("r.txt"));
        // Only a Yes needs queueing, because the prompter answers No when its queue is empty.
        if (answer) prompter.answers.push_back(Prompter::Answer::Yes);
        RelaunchData d;
        d.listIndex = list;
        d.txtIn = (kSamples + dump).toStdString();
        d.txtOut = out("r.txt").toStdString();
        d.fields = defaultFields(list);
        d.reason = reason.toStdString();
        // The line is built with buildRelaunchLine, so SecondLoad must read back exactly what the
        // hand-over writes.
        w->SecondLoad(QString::fromStdString(buildRelaunchLine(d)));
        QCOMPARE(prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(QFile::exists(out("r.txt")), runs);
        QCOMPARE(main.summaries.size(), runs ? 1 : 0);
        if (runs) {
            QCOMPARE(main.summaries.first().SumStatus, std::string("Done"));
            QCOMPARE(main.summaries.first().SumRecordFound, 300.0);
        }
        QVERIFY(w->fmParse->isEnabled());
    }

    // XPARSING is called directly, skipping the checks and the kind probe. A split of 1000 against
    // 300 records still makes one file and reports the split as "Yes". At the end the status is
    // cleared, the timer is stopped and Handler and Reader are released.
    void wholeRunLeavesTheResultValues() {
        fillValidJob(1, kSamples + "content.rdf.u8");
        w->txtSplit->setText("1000");
        w->XPARSING();
        QCOMPARE(main.summaries.size(), 1);
        const RunSummary& s = main.summaries.first();
        QCOMPARE(s.SumStatus, std::string("Done"));
        QCOMPARE(s.SumRecordFound, 300.0);
        QCOMPARE(s.SumTotalRecord, 300.0);
        QCOMPARE(s.SumCreatedFile, 1.0);
        QCOMPARE(s.SumSplitFile, std::string("Yes"));
        QCOMPARE(s.SumFilter, std::string("No"));
        QVERIFY(s.SumTotalTime > 0);
        QVERIFY(main.status.contains("PARSING..."));
        QVERIFY(main.status.contains("current record:300 found:300 records"));
        QCOMPARE(main.status.last(), QString(""));
        QCOMPARE(main.states.first(), std::make_tuple(false, false, false));
        QCOMPARE(main.states.last(), std::make_tuple(true, false, false));
        QVERIFY(!w->tmr->isActive());
        QCOMPARE(lines(readAll(out("o.txt"))), 300);
        QVERIFY(!w->Handler && !w->Reader);
    }

    // Cutting the dump in half ends the XML partway, so the parser fails after writing some rows.
    // No summary is shown, and the window returns to its idle state with Stop hidden.
    void truncatedDumpTakesTheErrorPath() {
        std::string dump = readAll(kSamples + "content.rdf.u8");
        QFile f(out("cut.u8"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written through c_str, so the copy also ends at the first NUL byte, if any.
        f.write(dump.substr(0, dump.size() / 2).c_str());
        f.close();
        fillValidJob(1, out("cut.u8"));
        w->XPARSING();
        QCOMPARE(prompter.texts.size(), 1);
        // Accepts any message text, then a signed integer, a bracketed pair of integers, a line
        // break and the elapsed seconds.
        QRegularExpression shape(R"(^Error : \[Fatal\] .+ -?\d+ \(\d+,\d+\)\r\n[0-9.]+ Seconds$)");
        QVERIFY2(shape.match(prompter.texts.first()).hasMatch(), qPrintable(prompter.texts.first()));
        QVERIFY(main.summaries.isEmpty());
        QCOMPARE(main.states.last(), std::make_tuple(true, false, false));
        QVERIFY(!w->tmr->isActive());
        QVERIFY(w->fmParse->isEnabled() && !w->fmStop->isVisibleTo(w.get()));
        int written = lines(readAll(out("o.txt")));
        QVERIFY2(written > 0 && written < 300, "rows before the break stay");
    }

    // The input is not checked before XPARSING, so the missing file surfaces as a run-time error
    // carrying the elapsed time.
    void missingDumpAtRunTime() {
        fillValidJob(1, out("gone.u8"));
        w->XPARSING();
        QCOMPARE(prompter.texts.size(), 1);
        QVERIFY(prompter.texts.first().startsWith("Error : File not found\r\n"));
        QVERIFY(prompter.texts.first().endsWith(" Seconds"));
    }

    // The zero-delay timer fires only once events are processed, which happens inside XPARSING, so
    // Stop is pressed during the run. The default No answer lets the run finish as Done with no
    // hand-over.
    void stopAnsweredNoLetsTheRunFinish() {
        fillValidJob(1, kSamples + "content.rdf.u8");
        QTimer::singleShot(0, w.get(), [this] { w->cmdStop_Click(); });
        w->XPARSING();
        QCOMPARE(prompter.texts, QStringList{"You're going to cancel the process, are you sure?"});
        QCOMPARE(main.summaries.size(), 1);
        QCOMPARE(main.summaries.first().SumStatus, std::string("Done"));
        QVERIFY(process.started.isEmpty());
    }

    // Answering Yes ends the run without a summary and hands over with reason "stop". Cur matches
    // Cur2 and the count of rows already in the file, and the file ends with \r\n.
    void stopAnsweredYesHandsOverWithRowsKept() {
        fillValidJob(1, kSamples + "content.rdf.u8");
        prompter.answers.push_back(Prompter::Answer::Yes);
        QTimer::singleShot(0, w.get(), [this] { w->cmdStop_Click(); });
        w->XPARSING();
        QVERIFY(main.summaries.isEmpty());
        QCOMPARE(process.started.size(), 1);
        QCOMPARE(main.shutdowns, 1);
        RelaunchData d = parseRelaunchLine(process.started.first().toStdString());
        QCOMPARE(d.reason, std::string("stop"));
        QVERIFY(d.Cur > 0 && d.Cur < 300);
        QCOMPARE(d.Cur2, d.Cur);
        QCOMPARE(d.cfSplit, 1.0);
        std::string data = readAll(out("o.txt"));
        QCOMPARE(lines(data), static_cast<int>(d.Cur));
        QVERIFY(data.size() >= 2 && data.substr(data.size() - 2) == "\r\n");
    }

    // No new process could be started: rather than end and lose the job,
    // this process carries on with it as the new one would have.
    void handOverThatCannotStartCarriesOnHere() {
        // The hand-over is still tried once, but no shutdown follows, and the same job runs here
        // to Done with all 300 rows.
        process.canStart = false;
        fillValidJob(1, kSamples + "content.rdf.u8");
        w->cmdParse_Click();
        QCOMPARE(process.started.size(), 1);
        QCOMPARE(main.shutdowns, 0);
        QCOMPARE(main.summaries.size(), 1);
        QCOMPARE(main.summaries.first().SumStatus, std::string("Done"));
        QCOMPARE(lines(readAll(out("o.txt"))), 300);
        QVERIFY(w->fmParse->isEnabled());

        // A cancelled run whose hand-over also fails shows a Canceled summary here. Its found
        // count equals the rows written.
        prompter.answers.push_back(Prompter::Answer::Yes);
        QTimer::singleShot(0, w.get(), [this] { w->cmdStop_Click(); });
        w->XPARSING();
        QCOMPARE(main.summaries.size(), 2);
        QCOMPARE(main.summaries.last().SumStatus, std::string("Canceled"));
        QCOMPARE(main.summaries.last().SumRecordFound, static_cast<double>(lines(readAll(out("o.txt")))));
        QVERIFY(w->fmParse->isEnabled());
    }

    // The window must be shown and active for focus changes to be tracked. Each Return moves focus
    // to the next input: txtIn, then txtOut, then Lst.
    void enterMovesTheFocusOn() {
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->txtIn->setFocus();
        QTest::keyClick(w->txtIn, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->txtOut));
        QTest::keyClick(w->txtOut, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Lst));
    }

    // Drag-enter is accepted for a local file URL. The drop puts its local path into the input box
    // unchanged, ".gz" ending included.
    void droppedDumpFillsTheInput() {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/data/dumps/content.rdf.u8.gz")});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &drop);
        QCOMPARE(w->txtIn->text(), QString("/data/dumps/content.rdf.u8.gz"));
    }

    // The open dialog's choice fills the input and stores its folder, with a trailing slash, then
    // writes the remembered folders once. A cancelled save dialog leaves the output empty and
    // writes nothing.
    void browseRemembersTheFolder() {
        main.dialogs.next = FileChoice{"/data/dumps/content.rdf.u8", "content.rdf.u8"};
        w->cmd_Click(0);
        QCOMPARE(main.dialogs.last.title, QString("Open RDF File"));
        QCOMPARE(main.dialogs.last.flags, 4096);
        QCOMPARE(w->txtIn->text(), QString("/data/dumps/content.rdf.u8"));
        QCOMPARE(main.remembered.DumpFolder, std::string("/data/dumps/"));
        QCOMPARE(main.folderWrites, 1);
        main.dialogs.next.reset(); // cancelled
        w->cmd_Click(1);
        QCOMPARE(main.dialogs.last.title, QString("Save output"));
        QCOMPARE(main.folderWrites, 1);
        QCOMPARE(w->txtOut->text(), QString(""));
    }
};

// Creates the application object the widgets need and runs every private slot as a test. The moc
// include follows because the Q_OBJECT class is declared in this file.
QTEST_MAIN(ParseWindowTest)
#include "ParseWindowTest.moc"
