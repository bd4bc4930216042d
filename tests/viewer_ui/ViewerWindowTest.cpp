// The paged viewer as the user drives it: loading (status, captions from the
// header file, the busy calls), the navigation of both boxes and both
// buttons, the current cell's text, Load from file, column widths and the
// placement of the controls when the window is resized.

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <sqlite3.h>
#include <tuple>

#include "FakeViewerHost.h"
#include "viewer/RowSource.h"
#include "viewer/ui/ViewerWindow.h"

using namespace tallowby;
using namespace tallowby::test;

namespace {

// Truncate lets a test write the same path twice and get only the second content. The size
// comparison catches a short write, and a failed check returns from this helper only, with the
// failure still recorded against the running test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Lines "N<TAB>value N" for N = 1..count, each ending with CR LF.
QByteArray numberedLines(int count) {
    // Worked example: count 2 gives "1\tvalue 1\r\n2\tvalue 2\r\n", so column 0 of line N reads N
    // and column 1 reads "value N". A count of 0 gives an empty array.
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += QByteArray::number(i) + "\tvalue " + QByteArray::number(i) + "\r\n";
    return bytes;
}

// Rows without end: a count as long as the tests need, every row "n".
struct CountedRows : RowSource {
    // The row count the viewer sees. It can far exceed anything that could be stored, because
    // fields() builds each row on demand.
    std::uint64_t count;
    // Two captions, so every row must also have exactly two fields.
    std::vector<std::string> names{"link_id", "title"};
    explicit CountedRows(std::uint64_t n) : count(n) {}
    std::uint64_t rowCount() const override { return count; }
    const std::vector<std::string>& captions() const override { return names; }
    std::vector<std::string> fields(std::uint64_t row) const override {
        // Rows are numbered from 1. Row 0 or a row past count gives no fields, so the grid cell
        // stays blank. For example, fields(3) gives {"3", "title 3"}.
        if (row < 1 || row > count) return {};
        return {std::to_string(row), "title " + std::to_string(row)};
    }
};

// Paths of the files this process holds open.
QStringList openFiles() {
    // Works only where /proc/self/fd exists: each entry there is a link from a descriptor number
    // to what it holds open.
    QStringList paths;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is added so links whose target is not a plain file are listed too. Their
    // targets simply never equal a path from the temporary folder.
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
        paths << QFile::symLinkTarget(fds.filePath(fd));
    return paths;
}

} // namespace

// Each test function gets a fresh temporary folder, host, prompter and an 800 by 500 viewer shown
// on screen by init(). cleanup() takes them down, so no state carries from one test to the next.
class ViewerWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void navigation_data();
    void navigation();
    void pageSizeBox_data();
    void pageSizeBox();
    void splitPartTakesCaptionsOfTheWholeOutput();
    void withoutHeaderCaptionsAreBlankAndLineOneIsData();
    void fieldsBeyondOrShortOfTheColumns();
    void lastPageShowsTheLastLineWithoutItsLineEnd();
    void statusAndBusyCallsOfALoad();
    void emptyFileHasOneLineAndNoData();
    void unreadableFileSaysWhyAndShowsNothing();
    void newFileKeepsPageSizeAndStartsAtLineOne();
    void navigationDuringAFillIsIgnored();
    void currentCellText();
    void newFileClearsTheCellText();
    void loadFromFile_data();
    void loadFromFile();
    void closingLetsGoOfTheFile();
    void columnWidths_data();
    void columnWidths();
    void controlsFollowTheWindowSize();
    void pageControlsNeverOverlap_data();
    void pageControlsNeverOverlap();
    void databaseTablePages();

  private:
    // Every control is found by its object name. Renaming a widget makes these return null and the
    // tests crash rather than fail.
    QLineEdit* pageSizeEdit() const { return m_viewer->findChild<QLineEdit*>("pageSizeEdit"); }
    QLineEdit* startRowEdit() const { return m_viewer->findChild<QLineEdit*>("startRowEdit"); }
    QLabel* lineCountLabel() const { return m_viewer->findChild<QLabel*>("lineCountLabel"); }
    QPushButton* nextButton() const { return m_viewer->findChild<QPushButton*>("nextButton"); }
    QPushButton* previousButton() const { return m_viewer->findChild<QPushButton*>("previousButton"); }
    QTableWidget* grid() const { return m_viewer->findChild<QTableWidget*>("grid"); }
    QPlainTextEdit* cellText() const { return m_viewer->findChild<QPlainTextEdit*>("cellText"); }
    // A cell with no item reads as an empty string, the same as an item with empty text.
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = grid()->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList captions() const {
        QStringList texts;
        for (int c = 0; c < grid()->columnCount(); ++c) {
            const QTableWidgetItem* item = grid()->horizontalHeaderItem(c);
            texts << (item ? item->text() : QStringLiteral("<none>"));
        }
        return texts;
    }
    // Every file a test writes lives in the per-test temporary folder.
    QString file(const QString& name) const { return m_dir->filePath(name); }
    // The boxes act on Return. Setting the text alone is expected to change nothing until the key
    // arrives.
    void enter(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // A command of the navigation script: next, prev, row:TEXT, size:TEXT.
    void act(const QString& step) {
        // mid(4) and mid(5) strip the "row:" and "size:" prefixes. An unknown step ends the test
        // at once through QFAIL.
        if (step == "next")
            QTest::mouseClick(nextButton(), Qt::LeftButton);
        else if (step == "prev")
            QTest::mouseClick(previousButton(), Qt::LeftButton);
        else if (step.startsWith("row:"))
            enter(startRowEdit(), step.mid(4));
        else if (step.startsWith("size:"))
            enter(pageSizeEdit(), step.mid(5));
        else
            QFAIL(qPrintable("unknown step " + step));
    }

    // Held by unique_ptr so that cleanup() can choose the order of destruction.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<ViewerWindow> m_viewer;
};

// The viewer is built last because it takes the host and the prompter by reference. Waiting for
// the window to be exposed gives the size and layout checks real geometry.
void ViewerWindowTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_host = std::make_unique<FakeHost>();
    m_prompter = std::make_unique<FakePrompter>();
    m_viewer = std::make_unique<ViewerWindow>(*m_host, *m_prompter);
    m_viewer->resize(800, 500);
    m_viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
}

// The viewer goes first, since it refers to the prompter and the host. The folder goes last, after
// the viewer has let go of any file inside it.
void ViewerWindowTest::cleanup() {
    m_viewer.reset();
    m_prompter.reset();
    m_host.reset();
    m_dir.reset();
}

// Each row is a script of steps, the start row the viewer must end on, and the text the start box
// must show. An ignored entry keeps the start row but leaves the typed text in the box.
void ViewerWindowTest::navigation_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QString>("startRowText"); // what the box shows afterwards

    // Page size 100 over 250 lines.
    QTest::newRow("first page") << QStringList{} << 1 << "1";
    QTest::newRow("next") << QStringList{"next"} << 101 << "101";
    QTest::newRow("next twice") << QStringList{"next", "next"} << 201 << "201";
    // At 201 the page already holds the last line, 250, so a third next changes nothing.
    QTest::newRow("next on the last page does nothing")
        << QStringList{"next", "next", "next"} << 201 << "201";
    QTest::newRow("previous from 201") << QStringList{"next", "next", "prev"} << 101 << "101";
    QTest::newRow("previous on the first page does nothing") << QStringList{"prev"} << 1 << "1";
    QTest::newRow("any start row") << QStringList{"row:150"} << 150 << "150";
    QTest::newRow("previous from 150") << QStringList{"row:150", "prev"} << 50 << "50";
    QTest::newRow("no move to line 1") << QStringList{"row:150", "prev", "prev"} << 50 << "50";
    // 150 plus 100 would pass the end, so next stops at the last line, 250, and one more next from
    // there does nothing.
    QTest::newRow("next from 150") << QStringList{"row:150", "next"} << 250 << "250";
    QTest::newRow("next from 250 does nothing") << QStringList{"row:150", "next", "next"} << 250 << "250";
    QTest::newRow("last line") << QStringList{"row:250"} << 250 << "250";
    // After next the start is 101. Row 0 is refused, the start stays 101, but the box keeps
    // showing "0".
    QTest::newRow("row 0 is ignored") << QStringList{"next", "row:0"} << 101 << "0";
    QTest::newRow("row past the end is ignored") << QStringList{"row:251"} << 1 << "251";
    QTest::newRow("negative row is ignored") << QStringList{"row:-3"} << 1 << "-3";
    QTest::newRow("text is ignored") << QStringList{"row:abc"} << 1 << "abc";
    // The start box refuses a fraction outright, whereas the page size box takes the whole part of
    // one.
    QTest::newRow("fraction is ignored") << QStringList{"row:1.5"} << 1 << "1.5";
    // Accepted text is written back as the number read. " 2 0" shows as "20" and "12abc" as "12",
    // so blanks inside are dropped and trailing text is cut.
    QTest::newRow("blanks inside the number") << QStringList{"row: 2 0"} << 20 << "20";
    QTest::newRow("leading number") << QStringList{"row:12abc"} << 12 << "12";
}

void ViewerWindowTest::navigation() {
    QFETCH(QStringList, steps);
    QFETCH(int, startRow);
    QFETCH(QString, startRowText);
    writeBytes(file("lines.txt"), numberedLines(250));
    QVERIFY(m_viewer->openFile(file("lines.txt")));
    // Without any entry, the page size is 100.
    QCOMPARE(m_viewer->pageSize(), 100);
    for (const QString& step : steps)
        act(step);

    QCOMPARE(m_viewer->startRow(), std::uint64_t(startRow));
    QCOMPARE(startRowEdit()->text(), startRowText);
    QCOMPARE(lineCountLabel()->text(), QString(" of 250 "));
    // The grid always has page-size rows, even when the page runs past the last line.
    QCOMPARE(grid()->rowCount(), 100);
    // Row r shows line startRow + r; rows past line 250 are blank.
    for (int r : {0, 1, 50, 99}) {
        const int line = startRow + r;
        QCOMPARE(cell(r, 0), line <= 250 ? QString::number(line) : QString());
        QCOMPARE(cell(r, 1), line <= 250 ? QString("value %1").arg(line) : QString());
    }
}

// The page size is read from the box and then clamped: below 1 it becomes 1, above 1000 it becomes
// 1000, and above the line count it becomes the line count. So for 250 lines, "5000" is cut to
// 1000 first and then to 250.
void ViewerWindowTest::pageSizeBox_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pageSize");

    QTest::newRow("0 becomes 1") << 250 << "0" << 1;
    QTest::newRow("negative becomes 1") << 250 << "-7" << 1;
    QTest::newRow("text reads 0, becomes 1") << 250 << "many" << 1;
    QTest::newRow("5000 becomes 1000") << 1500 << "5000" << 1000;
    QTest::newRow("5000 in a short file becomes its line count") << 250 << "5000" << 250;
    QTest::newRow("250 for 40 lines becomes 40") << 40 << "250" << 40;
    QTest::newRow("1000 stays") << 1500 << "1000" << 1000;
    QTest::newRow("in range stays") << 250 << "50" << 50;
    QTest::newRow("fraction counts by its whole part") << 250 << "12.7" << 12;
    // "1e3" is read as 1000 and kept, since the file has 1500 lines.
    QTest::newRow("exponent") << 1500 << "1e3" << 1000;
    QTest::newRow("1 in a one-line file") << 1 << "1" << 1;
}

void ViewerWindowTest::pageSizeBox() {
    QFETCH(int, lines);
    QFETCH(QString, typed);
    QFETCH(int, pageSize);
    writeBytes(file("lines.txt"), numberedLines(lines));
    QVERIFY(m_viewer->openFile(file("lines.txt")));
    if (lines > 100) QTest::mouseClick(nextButton(), Qt::LeftButton);

    enter(pageSizeEdit(), typed);
    QCOMPARE(m_viewer->pageSize(), pageSize);
    // The box is rewritten with the clamped value, for example "5000" becomes "250".
    QCOMPARE(pageSizeEdit()->text(), QString::number(pageSize));
    QCOMPARE(grid()->rowCount(), pageSize);
    // A new page size goes back to line 1.
    QCOMPARE(m_viewer->startRow(), std::uint64_t(1));
    QCOMPARE(cell(0, 0), QString("1"));
    // The last row shows line pageSize. For "12.7" that is row 11 showing "12".
    QCOMPARE(cell(pageSize - 1, 0), QString::number(pageSize));
}

void ViewerWindowTest::splitPartTakesCaptionsOfTheWholeOutput() {
    // The part file is expected to take its captions from links.dat in the same folder, not from
    // its own first line, which holds data.
    writeBytes(file("links.dat"), "link_id\tcategory_path\ttitle\r\n");
    writeBytes(file("links00012.txt"),
               "11001\tTop/Arts\tCaf\xC3\xA9 \xE2\x80\x94 \xD0\x9C\xD1\x83\xD0\xB7\r\n");
    QVERIFY(m_viewer->openFile(file("links00012.txt")));
    QCOMPARE(captions(), (QStringList{"link_id", "category_path", "title"}));
    QCOMPARE(cell(0, 0), QString("11001"));
    // The field is escaped UTF-8 with multi-byte characters. It must equal QString::fromUtf8 of
    // the same bytes, so the file is read as UTF-8.
    QCOMPARE(cell(0, 2), QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x94 \xD0\x9C\xD1\x83\xD0\xB7"));

    // Captions survive paging: they are written with every page.
    enter(startRowEdit(), "1");
    QCOMPARE(captions(), (QStringList{"link_id", "category_path", "title"}));
}

// No header file sits beside plain.csv, so the first line counts as data. The four blank captions
// come from the widest line, and the line count is 2.
void ViewerWindowTest::withoutHeaderCaptionsAreBlankAndLineOneIsData() {
    writeBytes(file("plain.csv"), "a\tb\tc\td\r\n1\t2\t3\t4\r\n");
    QVERIFY(m_viewer->openFile(file("plain.csv")));
    QCOMPARE(captions(), QStringList(4, QString()));
    QCOMPARE(cell(0, 0), QString("a"));
    QCOMPARE(cell(0, 3), QString("d"));
    QCOMPARE(cell(1, 3), QString("4"));
    QCOMPARE(m_viewer->lineCount(), std::uint64_t(2));
}

// Three captions from out.dat fix three columns. Extra fields are dropped and missing ones are
// blank.
void ViewerWindowTest::fieldsBeyondOrShortOfTheColumns() {
    writeBytes(file("out.dat"), "x\ty\tz\r\n");
    // The last line has no line end and still counts. "\t\tlast" puts "last" in the third column,
    // and the empty line gives three blanks.
    writeBytes(file("out.txt"), "1\t2\t3\t4\t5\r\nonly\r\n\r\n\t\tlast");
    QVERIFY(m_viewer->openFile(file("out.txt")));
    QCOMPARE(grid()->columnCount(), 3);
    QCOMPARE((QStringList{cell(0, 0), cell(0, 1), cell(0, 2)}), (QStringList{"1", "2", "3"}));
    QCOMPARE((QStringList{cell(1, 0), cell(1, 1), cell(1, 2)}), (QStringList{"only", "", ""}));
    QCOMPARE((QStringList{cell(2, 0), cell(2, 1), cell(2, 2)}), (QStringList{"", "", ""}));
    QCOMPARE((QStringList{cell(3, 0), cell(3, 1), cell(3, 2)}), (QStringList{"", "", "last"}));
}

void ViewerWindowTest::lastPageShowsTheLastLineWithoutItsLineEnd() {
    writeBytes(file("lines.txt"), numberedLines(250));
    QVERIFY(m_viewer->openFile(file("lines.txt")));
    enter(startRowEdit(), "201");
    QCOMPARE(cell(49, 1), QString("value 250"));
    for (int r = 50; r < 100; ++r)
        QCOMPARE(cell(r, 0), QString());
}

// The host records every status text and busy state the viewer reports, in order.
void ViewerWindowTest::statusAndBusyCallsOfALoad() {
    writeBytes(file("lines.txt"), numberedLines(250));
    QVERIFY(m_viewer->openFile(file("lines.txt")));
    const QString expected = "250 lines in file " + file("lines.txt");
    QCOMPARE(m_viewer->viewStatus(), expected);
    QCOMPARE(m_host->status, (QStringList{"Scanning file...", expected}));
    QCOMPARE(m_host->outputsFinished, 1);
    // Loading starts busy; the page fill in between changes only the lamp.
    QCOMPARE(m_host->states, (QList<State>{"viewer busy", "lamp busy", "lamp ready", "ready"}));

    // Cleared so that only the states of the page turn are compared.
    m_host->states.clear();
    QTest::mouseClick(nextButton(), Qt::LeftButton);
    QCOMPARE(m_host->states, (QList<State>{"lamp busy", "lamp ready"}));

    // One line still gets the plural; a path is shown as it is, % and all.
    writeBytes(file("one %1 %2.txt"), "single\r\n");
    QVERIFY(m_viewer->openFile(file("one %1 %2.txt")));
    QCOMPARE(m_viewer->viewStatus(), "1 lines in file " + file("one %1 %2.txt"));
}

// An empty file still counts as one line. The page keeps its 100 rows, in a single blank column.
void ViewerWindowTest::emptyFileHasOneLineAndNoData() {
    writeBytes(file("empty.txt"), "");
    QVERIFY(m_viewer->openFile(file("empty.txt")));
    QCOMPARE(m_viewer->lineCount(), std::uint64_t(1));
    QCOMPARE(lineCountLabel()->text(), QString(" of 1 "));
    QCOMPARE(grid()->rowCount(), 100);
    QCOMPARE(grid()->columnCount(), 1);
    for (int r = 0; r < grid()->rowCount(); ++r)
        QCOMPARE(cell(r, 0), QString());
}

// The failing open comes after a good one, to show that it clears the earlier file's lines, count
// and cells.
void ViewerWindowTest::unreadableFileSaysWhyAndShowsNothing() {
    writeBytes(file("lines.txt"), numberedLines(250));
    QVERIFY(m_viewer->openFile(file("lines.txt")));
    QVERIFY(!m_viewer->openFile(file("gone.txt")));
    // The reason after the colon is the system's text for a missing file.
    QCOMPARE(m_viewer->viewStatus(), "Cannot read " + file("gone.txt") + ": No such file or directory");
    QCOMPARE(m_host->status.last(), m_viewer->viewStatus());
    QCOMPARE(m_viewer->lineCount(), std::uint64_t(0));
    QCOMPARE(lineCountLabel()->text(), QString(" of 0 "));
    QCOMPARE(cell(0, 0), QString());
    // The commands are ready again and the buttons do nothing.
    QCOMPARE(m_host->states.last(), State("ready"));
    QTest::mouseClick(nextButton(), Qt::LeftButton);
    // With zero lines, next leaves the start at 1.
    QCOMPARE(m_viewer->startRow(), std::uint64_t(1));
}

void ViewerWindowTest::newFileKeepsPageSizeAndStartsAtLineOne() {
    writeBytes(file("a.txt"), numberedLines(250));
    writeBytes(file("b.txt"), numberedLines(30));
    QVERIFY(m_viewer->openFile(file("a.txt")));
    enter(pageSizeEdit(), "60");
    QTest::mouseClick(nextButton(), Qt::LeftButton);
    QCOMPARE(m_viewer->startRow(), std::uint64_t(61));
    QVERIFY(m_viewer->openFile(file("b.txt")));
    QCOMPARE(m_viewer->pageSize(), 60);
    QCOMPARE(pageSizeEdit()->text(), QString("60"));
    QCOMPARE(m_viewer->startRow(), std::uint64_t(1));
    QCOMPARE(cell(29, 0), QString("30"));
    QCOMPARE(cell(30, 0), QString());
}

// The host calls this hook on each state change. With ready false, the fill for the next page is
// under way, and every navigation and open attempted from inside must be refused.
void ViewerWindowTest::navigationDuringAFillIsIgnored() {
    writeBytes(file("lines.txt"), numberedLines(250));
    QVERIFY(m_viewer->openFile(file("lines.txt")));
    int attempts = 0;
    // Only the first, not-ready call acts. The second argument is not used here.
    m_host->duringStateChange = [&](bool ready, bool) {
        if (ready) return;
        ++attempts;
        m_viewer->nextPage();
        m_viewer->previousPage();
        enter(startRowEdit(), "7");
        enter(pageSizeEdit(), "3");
        QVERIFY(!m_viewer->openFile(file("lines.txt")));
    };
    QTest::mouseClick(nextButton(), Qt::LeftButton);
    m_host->duringStateChange = nullptr;
    // Exactly one not-ready change means the nested calls started no fill of their own.
    QCOMPARE(attempts, 1);
    // One whole page, at the line the button asked for.
    QCOMPARE(m_viewer->startRow(), std::uint64_t(101));
    QCOMPARE(m_viewer->pageSize(), 100);
    QCOMPARE(startRowEdit()->text(), QString("101"));
    QCOMPARE(cell(0, 0), QString("101"));
    QCOMPARE(cell(99, 0), QString("200"));
}

// out.dat supplies two captions, so both lines of out.txt are data.
void ViewerWindowTest::currentCellText() {
    writeBytes(file("out.dat"), "a\tb\r\n");
    writeBytes(file("out.txt"), "first\tsecond\r\nthird\t\r\n");
    QVERIFY(m_viewer->openFile(file("out.txt")));
    grid()->setCurrentCell(0, 1);
    QCOMPARE(cellText()->toPlainText(), QString("second"));
    // An empty cell leaves the text as it was.
    grid()->setCurrentCell(1, 1);
    QCOMPARE(cellText()->toPlainText(), QString("second"));
    grid()->setCurrentCell(5, 0);
    QCOMPARE(cellText()->toPlainText(), QString("second"));
    // A click does the same as the keyboard.
    const QRect third = grid()->visualItemRect(grid()->item(1, 0));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(cellText()->toPlainText(), QString("third"));
}

void ViewerWindowTest::newFileClearsTheCellText() {
    writeBytes(file("a.txt"), "from a\tother\r\n");
    // b.txt has only empty cells, so nothing from it could put text back into the pane.
    writeBytes(file("b.txt"), "\t\r\n\t\r\n");
    QVERIFY(m_viewer->openFile(file("a.txt")));
    grid()->setCurrentCell(0, 0);
    QCOMPARE(cellText()->toPlainText(), QString("from a"));
    QVERIFY(m_viewer->openFile(file("b.txt")));
    QCOMPARE(cellText()->toPlainText(), QString());
    // Nor does the old text come back from a cell of the new file.
    grid()->setCurrentCell(1, 1);
    QCOMPARE(cellText()->toPlainText(), QString());

    // The same for any other source of rows.
    QVERIFY(m_viewer->openFile(file("a.txt")));
    grid()->setCurrentCell(0, 1);
    QCOMPARE(cellText()->toPlainText(), QString("other"));
    // openRows takes a row source and a status text directly, bypassing openFile.
    m_viewer->openRows(std::make_unique<CountedRows>(5), "5 rows");
    QCOMPARE(cellText()->toPlainText(), QString());
}

// A cancelled dialog and an empty chosen name both have an empty "chosen", so the row tag tells
// them apart below.
void ViewerWindowTest::loadFromFile_data() {
    QTest::addColumn<QString>("chosen"); // "" for a cancelled dialog
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("cancelled") << QString() << false << false << QStringList{};
    QTest::newRow("empty name") << QString("") << false << false << QStringList{};
    QTest::newRow("missing file") << QString("nowhere.txt") << false << false
                                  << QStringList{"File not found"};
    QTest::newRow("a folder is no file") << QString("sub") << true << false << QStringList{"File not found"};
    QTest::newRow("existing file") << QString("data.txt") << true << true << QStringList{};
}

void ViewerWindowTest::loadFromFile() {
    QFETCH(QString, chosen);
    QFETCH(bool, exists);
    QFETCH(bool, opens);
    QFETCH(QStringList, messages);
    writeBytes(file("data.txt"), numberedLines(3));
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    m_host->remembered.viewerFolder = "/remembered/folder/";
    // reset() leaves the fake dialog with no choice, which stands for Cancel. An empty FileChoice
    // is a dialog that returned a blank name.
    if (QTest::currentDataTag() == QByteArray("cancelled"))
        m_host->dialogs.next.reset();
    else if (chosen.isEmpty())
        m_host->dialogs.next = FileChoice{QString(), QString()};
    else
        m_host->dialogs.next = FileChoice{file(chosen), chosen};
    // An empty name would make file() return the folder itself, which exists, hence the extra
    // check.
    QCOMPARE(QFileInfo::exists(file(chosen)) && !chosen.isEmpty(), exists);

    m_viewer->loadFromFile();

    // Whatever the outcome, the dialog is asked for exactly once.
    QCOMPARE(m_host->dialogs.requests.size(), 1);
    const FileDialogRequest& r = m_host->dialogs.requests.first();
    QCOMPARE(r.title, QString("Load Text from File"));
    QCOMPARE(r.fileName, QString());
    QCOMPARE(r.initialFolder, QString("/remembered/folder/"));
    // The filter pairs each caption with its patterns, all separated by "|".
    QCOMPARE(r.filter, QString("txt (*.txt)|*.txt|csv (*.csv)|*.csv|tab (*.tab)|*.tab|asc (*.asc)|*.asc|"
                               "SQLite database (*.sqlite;*.db)|*.sqlite;*.db|All Files (*.*)|*.*"));
    // The dialog is asked to accept only existing files, yet the viewer still answers "File not
    // found" for a missing path and for a folder.
    QCOMPARE(r.options, FileDialogOptions(FileDialogOption::MustExist));
    QCOMPARE(m_prompter->texts, messages);
    // Only an opened file stores its folder, with a trailing slash, and does so once. A failure
    // leaves the stored folder, the status and the busy states untouched.
    if (opens) {
        QCOMPARE(m_host->remembered.viewerFolder, (m_dir->path() + "/").toStdString());
        QCOMPARE(m_host->folderWrites, 1);
        QCOMPARE(m_viewer->viewStatus(), "3 lines in file " + file("data.txt"));
    } else {
        QCOMPARE(m_host->remembered.viewerFolder, std::string("/remembered/folder/"));
        QCOMPARE(m_host->folderWrites, 0);
        QCOMPARE(m_viewer->viewStatus(), QString());
        QVERIFY(m_host->states.isEmpty());
    }
}

// Relies on openFiles(), so it needs /proc. Opening b.txt must release a.txt, and closing the
// window must release b.txt.
void ViewerWindowTest::closingLetsGoOfTheFile() {
    writeBytes(file("a.txt"), numberedLines(3));
    writeBytes(file("b.txt"), numberedLines(3));
    QVERIFY(m_viewer->openFile(file("a.txt")));
    QVERIFY(openFiles().contains(file("a.txt")));
    QVERIFY(m_viewer->openFile(file("b.txt")));
    QVERIFY(!openFiles().contains(file("a.txt")));
    QVERIFY(openFiles().contains(file("b.txt")));
    m_viewer->close();
    QVERIFY(!openFiles().contains(file("b.txt")));
}

// "fixed" has one entry per column except the last. For "content fields" only link_id and
// category_id get the fixed 1500 twips.
void ViewerWindowTest::columnWidths_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<QList<bool>>("fixed"); // columns 1500 twips wide, the last excepted

    QTest::newRow("content fields") << "link_id\tcategory_id\tcategory_path\ttitle\turl\tdescription" << 900
                                    << QList<bool>{true, true, false, false, false};
    QTest::newRow("structure fields")
        << "category_id\tname\tcategory_path" << 700 << QList<bool>{true, false};
    QTest::newRow("id last takes the rest") << "title\tparent_id" << 600 << QList<bool>{false};
    QTest::newRow("single column") << "anything" << 500 << QList<bool>{};
    // Only exact names are fixed: "Link_ID" and "link_id " with a trailing blank are not, while
    // category_id is.
    QTest::newRow("names must match exactly")
        << "Link_ID\tlink_id \tcategory_id\tx" << 800 << QList<bool>{false, false, true};
}

// Worked example at 96 dpi for a 900 px grid: that is 13500 twips, and 1500 twips is 100 px. Six
// columns give 2250 twips, or 150 px, to each unfixed one, so others = 100 + 100 + 150 * 3 = 550
// and rest = round(13245 * 96 / 1440) - 550 = 883 - 550 = 333.
void ViewerWindowTest::columnWidths() {
    QFETCH(QString, header);
    QFETCH(int, gridWidth);
    QFETCH(QList<bool>, fixed);
    writeBytes(file("out.dat"), header.toUtf8() + "\r\n");
    writeBytes(file("out.txt"), numberedLines(150));
    // The size is set before opening, so the widths are first laid out by the load itself.
    m_viewer->resize(gridWidth, 400);
    QVERIFY(m_viewer->openFile(file("out.txt")));
    QCOMPARE(grid()->columnCount(), int(fixed.size()) + 1);

    // After the load, and again after the window narrows.
    for (int width : {gridWidth, gridWidth - 100}) {
        m_viewer->resize(width, 400);
        m_viewer->layoutColumns();
        QCOMPARE(grid()->width(), width);
        const double dpi = m_viewer->logicalDpiX();
        // 1440 twips make an inch, so twips times dpi over 1440 gives pixels, rounded.
        auto pixels = [dpi](double twips) { return int(std::lround(twips * dpi / 1440)); };
        const double gridTwips = std::nearbyint(width * 1440 / dpi);
        const int n = grid()->columnCount();
        int others = 0;
        for (int c = 0; c < n - 1; ++c) {
            const int expected = fixed[c] ? pixels(1500) : pixels(std::nearbyint(gridTwips / n));
            QCOMPARE(grid()->columnWidth(c), expected);
            others += expected;
        }
        // The last column takes the rest less room for the scroll bar, ends
        // inside the grid, and the grid does not scroll sideways.
        const int last = grid()->columnWidth(n - 1);
        // 255 twips are kept back for the vertical scroll bar. The last column may be up to 4 px
        // short or 1 px over because of rounding.
        const int rest = pixels(gridTwips - 255) - others;
        QVERIFY2(last > 0 && last <= rest + 1 && last >= rest - 4,
                 qPrintable(QString("last %1, rest %2 at %3").arg(last).arg(rest).arg(width)));
        // The grid recomputes its scroll bar ranges from the event loop, so a short wait is needed
        // before reading them.
        QTest::qWait(10); // the grid updates its scroll bars from the event loop
        QVERIFY(others + last <= grid()->viewport()->width());
        QCOMPARE(grid()->horizontalScrollBar()->maximum(), 0);
    }
}

// Eight columns, two of them fixed, are wide enough to force the last column to its fallback width
// in the narrow window at the end.
void ViewerWindowTest::controlsFollowTheWindowSize() {
    writeBytes(file("out.dat"), "link_id\tcategory_id\tx\ty\tz\tw\tv\tu\r\n");
    writeBytes(file("out.txt"), numberedLines(10));
    QVERIFY(m_viewer->openFile(file("out.txt")));
    const QWidget* frame = m_viewer->findChild<QWidget*>("navigationFrame");
    for (QSize size : {QSize(900, 600), QSize(700, 300), QSize(1200, 700)}) {
        m_viewer->resize(size);
        m_viewer->layoutColumns();
        // The navigation frame spans the whole width. The grid sits below it and above the text
        // pane, which reaches the bottom edge.
        QCOMPARE(frame->geometry().right(), size.width() - 1);
        QCOMPARE(grid()->x(), 0);
        QCOMPARE(grid()->width(), size.width());
        QCOMPARE(cellText()->width(), size.width());
        QCOMPARE(cellText()->geometry().bottom(), size.height() - 1);
        QVERIFY(grid()->geometry().bottom() < cellText()->y());
        QVERIFY(grid()->geometry().top() > frame->geometry().bottom());
        QTest::qWait(10);
        QCOMPARE(grid()->horizontalScrollBar()->maximum(), 0);
        int total = 0;
        for (int c = 0; c < grid()->columnCount(); ++c)
            total += grid()->columnWidth(c);
        QVERIFY2(total <= grid()->viewport()->width(),
                 qPrintable(
                     QString("%1 > %2 at %3").arg(total).arg(grid()->viewport()->width()).arg(size.width())));
    }
    // In a window narrower than the fixed columns the last one keeps the
    // width of an id column, and the grid scrolls sideways.
    m_viewer->resize(160, 300);
    m_viewer->layoutColumns();
    const double dpi = m_viewer->logicalDpiX();
    // At 160 px the fixed columns alone exceed the grid, and the last column falls back to 1500
    // twips rather than a zero or negative rest.
    QCOMPARE(grid()->columnWidth(grid()->columnCount() - 1), int(std::lround(1500 * dpi / 1440)));
}

// All at height 230, plus one shorter case, to force the controls to wrap onto more rows.
void ViewerWindowTest::pageControlsNeverOverlap_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // From a wide window down to what a small main window leaves the viewer.
    for (int width : {900, 640, 480, 400, 330, 300, 260, 220, 180, 150, 130})
        QTest::addRow("%d wide", width) << width << 230;
    QTest::newRow("short and narrow") << 330 << 160;
}

// However narrow the viewer, the page controls wrap rather than draw over
// each other: each keeps its own place inside the viewer, shows its whole
// text and is the one a click at its centre reaches.
void ViewerWindowTest::pageControlsNeverOverlap() {
    QFETCH(int, width);
    QFETCH(int, height);
    // Hosted like the main window hosts it: a child given its geometry,
    // whatever its layout would ask for.
    QWidget host;
    host.resize(1000, 800);
    auto* viewer = new ViewerWindow(*m_host, *m_prompter, &host);
    viewer->setGeometry(0, 0, 640, 480);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A ten-digit count makes the line count label as long as it can get in these tests.
    viewer->openRows(std::make_unique<CountedRows>(1234567890), "many rows");
    QCOMPARE(viewer->findChild<QLabel*>("lineCountLabel")->text(), QString(" of 1234567890 "));
    QCoreApplication::processEvents(); // as the main window's event loop would

    viewer->setGeometry(0, 0, width, height);
    viewer->layoutColumns();
    QCoreApplication::processEvents();
    QCOMPARE(viewer->size(), QSize(width, height));

    const QStringList names{"pageSizeLabel",  "pageSizeEdit",   "startRowEdit",
                            "lineCountLabel", "previousButton", "nextButton"};
    QList<QRect> places;
    for (const QString& name : names) {
        auto* control = viewer->findChild<QWidget*>(name);
        QVERIFY(control);
        QVERIFY2(control->isVisibleTo(viewer), qPrintable(name));
        // Positions are mapped into viewer coordinates because the controls sit inside the
        // navigation frame.
        const QRect place(control->mapTo(viewer, QPoint(0, 0)), control->size());
        places << place;
        QVERIFY2(viewer->rect().contains(place), qPrintable(QString("%1 at %2,%3 %4x%5 outside %6 wide")
                                                                .arg(name)
                                                                .arg(place.x())
                                                                .arg(place.y())
                                                                .arg(place.width())
                                                                .arg(place.height())
                                                                .arg(width)));
        // childAt gives the widget actually hit at that point, so a sibling drawn over the control
        // fails here.
        QVERIFY2(viewer->childAt(place.center()) == control, qPrintable(name + " is covered"));
        if (auto* label = qobject_cast<QLabel*>(control)) {
            const int shown = label->contentsRect().width();
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(shown >= needed,
                     qPrintable(QString("%1 is cut: %2 of %3").arg(name).arg(shown).arg(needed)));
        }
        // An edit must fit at least four digits plus 8 px of margin.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            QVERIFY2(edit->width() >= edit->fontMetrics().horizontalAdvance("0000") + 8,
                     qPrintable(name + " is too narrow to read"));
    }
    // Every pair is compared once, so any two overlapping rectangles fail with both names.
    for (int i = 0; i < places.size(); ++i)
        for (int j = i + 1; j < places.size(); ++j)
            QVERIFY2(!places[i].intersects(places[j]),
                     qPrintable(QString("%1 overlaps %2 at %3 wide").arg(names[i], names[j]).arg(width)));

    // Above the grid, and the grid keeps some room.
    auto* viewerGrid = viewer->findChild<QTableWidget*>("grid");
    for (const QRect& place : places)
        QVERIFY(place.bottom() < viewerGrid->y());
    QVERIFY(viewerGrid->height() > 0);

    // The buttons work where they are drawn.
    auto* nextPage = viewer->findChild<QWidget*>("nextButton");
    // The click lands on the button's centre; with the default page size of 100 it moves the start
    // to 101.
    QTest::mouseClick(nextPage, Qt::LeftButton, {}, nextPage->rect().center());
    QCOMPARE(viewer->startRow(), std::uint64_t(101));
}

// A database output: its table's columns as captions, paged by rowid; a
// database with several tables asks which one.
void ViewerWindowTest::databaseTablePages() {
    // The ".sqlite" ending is what makes the viewer treat the path as a database.
    const QString path = file("dmoz.sqlite");
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // The recursive CTE inserts link_id 1 to 250 with titles. The table has no rowid column, so
    // the viewer pages by SQLite's implicit rowid.
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE links (link_id INTEGER, title TEXT);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                          "INSERT INTO links SELECT i, 'title ' || i FROM n;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QVERIFY(m_viewer->openFile(path));
    QCOMPARE(m_viewer->lineCount(), std::uint64_t(250));
    QCOMPARE(captions(), (QStringList{"link_id", "title"}));
    QCOMPARE(cell(0, 1), QString("title 1"));
    QCOMPARE(m_viewer->viewStatus(), "250 rows in table links of " + path);
    m_viewer->nextPage();
    m_viewer->nextPage();
    QCOMPARE(cell(0, 0), QString("201"));
    QCOMPARE(cell(49, 1), QString("title 250"));
    QVERIFY(m_prompter->choices.isEmpty());

    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE categories (category_id INTEGER, name TEXT);"
                          "INSERT INTO categories VALUES (7, 'Arts');",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // The test's own connection is closed before the viewer opens the file again.
    sqlite3_close(db);
    // pick is an index into the offered names: 1 selects "categories", the second of links and
    // categories.
    m_prompter->pick = 1;
    QVERIFY(m_viewer->openFile(path));
    QCOMPARE(m_prompter->choices, (QList<QStringList>{{"links", "categories"}}));
    QCOMPARE(captions(), (QStringList{"category_id", "name"}));
    QCOMPARE(cell(0, 1), QString("Arts"));
    // With no pick the prompter gives no answer; openFile returns false and the grid keeps the
    // categories table.
    m_prompter->pick.reset();
    QVERIFY2(!m_viewer->openFile(path), "no table chosen: nothing changes");
    QCOMPARE(cell(0, 1), QString("Arts"));
}

QTEST_MAIN(ViewerWindowTest)
#include "ViewerWindowTest.moc"
