// The run summary window: its rows as the user reads them, the status colour,
// and what its two buttons do to the window and the main window's callback.

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "app/ui/SummaryDialog.h"

using namespace tallowby;

// Registers RunSummary with Qt's meta-type system, so QTest::addColumn<RunSummary> and QFETCH can
// carry whole runs through the data-driven rows below.
Q_DECLARE_METATYPE(tallowby::RunSummary)

namespace {

// A fully filled run shared by most tests. totalSeconds 3725 is 1 h, 2 min and 5 s, which
// showsValues expects as "01 hour  02 minute  05 seconds". recordsTotal is large enough to show
// the count printed as plain digits, with no grouping.
RunSummary sampleRun() {
    RunSummary s;
    s.fileType = "Content";
    s.dumpPath = "/data/dumps/content.rdf.u8";
    s.outputPath = "/data/out/content.txt";
    s.filter = "Top/Arts";
    s.splitFile = "No";
    s.filesCreated = 1;
    s.recordsTotal = 1234567;
    s.recordsFound = 42;
    s.totalSeconds = 3725;
    s.status = RunStatus::Done;
    return s;
}

// Scans every pixel and returns true at the first one whose red, green and blue each lie within 40
// of the wanted colour. The tolerance lets a blended glyph edge still count; a text colour mixed
// heavily with the background does not.
bool hasPixelNear(const QImage& image, QColor wanted) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - wanted.red()) < 40 && qAbs(c.green() - wanted.green()) < 40 &&
                qAbs(c.blue() - wanted.blue()) < 40)
                return true;
        }
    return false;
}

// Records each onViewResult call in order. It keeps the output path the dialog passed and whether
// the dialog was still visible at that moment. The two lists grow together, one entry per call.
struct ViewCalls {
    QStringList outputs;
    QList<bool> visibleWhenCalled;
};

// Labels are found by object name, caption0 to caption9 and value0 to value9. findChild returns
// null when no such child exists, which repairedRunHasItsRowAndDetails relies on to show that row
// 10 is absent.
QLabel* caption(const SummaryDialog& dlg, int row) {
    return dlg.findChild<QLabel*>(QString("caption%1").arg(row));
}
QLabel* value(const SummaryDialog& dlg, int row) {
    return dlg.findChild<QLabel*>(QString("value%1").arg(row));
}
// Always returns ten entries for rows 0 to 9, in row order, so comparing the texts also checks the
// order of the rows.
QList<QLabel*> captions(const SummaryDialog& dlg) {
    QList<QLabel*> labels;
    for (int row = 0; row < 10; ++row)
        labels << caption(dlg, row);
    return labels;
}
QList<QLabel*> values(const SummaryDialog& dlg) {
    QList<QLabel*> labels;
    for (int row = 0; row < 10; ++row)
        labels << value(dlg, row);
    return labels;
}
QPushButton* viewResultButton(const SummaryDialog& dlg) {
    return dlg.findChild<QPushButton*>("viewResultButton");
}
QPushButton* closeButton(const SummaryDialog& dlg) {
    return dlg.findChild<QPushButton*>("closeButton");
}

// The callback captures the dialog and the recorder by reference, so both must outlive any click
// that can fire it.
void recordViewCalls(SummaryDialog& dlg, ViewCalls& calls) {
    dlg.onViewResult = [&dlg, &calls](const QString& output) {
        calls.outputs << output;
        calls.visibleWhenCalled << dlg.isVisible();
    };
}

} // namespace

class SummaryDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void showsTenRowsInOrder();
    void showsValues_data();
    void showsValues();
    void statusColour_data();
    void statusColour();
    void shadesEveryOtherRow();
    void longPathKeepsWindowSize();
    void windowSetUp();
    void viewResultClosesThenCallsBack();
    void viewResultWithoutCallback();
    void closeDoesNotCallBack();
    void repairedRunHasItsRowAndDetails();
};

void SummaryDialogTest::showsTenRowsInOrder() {
    SummaryDialog dlg(sampleRun());
    dlg.show();
    QStringList texts;
    for (QLabel* label : captions(dlg))
        texts << label->text();
    QCOMPARE(texts, (QStringList{"File Type", "RDF File", "Output", "Filter", "Split File", "Created File",
                                 "Total Record", "Record Found", "Total Time", "Status"}));

    // Each value sits beside its caption, and the rows run top to bottom.
    int previousTop = -1;
    for (int i = 0; i < 10; ++i) {
        // mapTo(&dlg, QPoint()) turns each label's top-left corner into dialog coordinates, so
        // captions and values from different parent widgets are compared in one frame.
        const QRect captionBox(caption(dlg, i)->mapTo(&dlg, QPoint()), caption(dlg, i)->size());
        const QRect valueBox(value(dlg, i)->mapTo(&dlg, QPoint()), value(dlg, i)->size());
        // Each caption must start below the previous caption's bottom edge, so the rows stack top
        // to bottom without overlapping.
        QVERIFY2(captionBox.top() > previousTop, qPrintable(QString::number(i)));
        QVERIFY2(valueBox.left() >= captionBox.right(), qPrintable(QString::number(i)));
        // Vertical centres within 2 pixels of each other put the value on the same line as its
        // caption, even when the two labels differ in height.
        QVERIFY2(qAbs(valueBox.center().y() - captionBox.center().y()) <= 2, qPrintable(QString::number(i)));
        previousTop = captionBox.bottom();
    }
}

// Four cases: the sample run, an empty run, a time that needs rounding, and a non-ASCII output
// path. The expected strings follow the ten rows in caption order.
void SummaryDialogTest::showsValues_data() {
    QTest::addColumn<RunSummary>("run");
    QTest::addColumn<QStringList>("expected");

    const RunSummary sample = sampleRun();
    QTest::newRow("sample run") << sample
                                << QStringList{"Content",
                                               "/data/dumps/content.rdf.u8",
                                               "/data/out/content.txt",
                                               "Top/Arts",
                                               "No",
                                               "1",
                                               "1234567",
                                               "42",
                                               "01 hour  02 minute  05 seconds",
                                               "Done"};

    // A default RunSummary with only its status set shows empty strings, zero counts and a zero
    // time, not blanks, for the numeric rows.
    RunSummary nothing;
    nothing.status = RunStatus::Canceled;
    QTest::newRow("empty run") << nothing << QStringList{"",        "",  "",
                                                         "",        "",  "0",
                                                         "0",       "0", "00 hour  00 minute  00 seconds",
                                                         "Canceled"};

    RunSummary rounded = sample;
    // 59.6 s rounds up to 60 s, which carries into the minute field: "00 hour  01 minute  00
    // seconds", not 59 seconds.
    rounded.totalSeconds = 59.6;
    rounded.filesCreated = 12;
    rounded.recordsFound = 0;
    QStringList roundedValues = QStringList{"Content",
                                            "/data/dumps/content.rdf.u8",
                                            "/data/out/content.txt",
                                            "Top/Arts",
                                            "No",
                                            "12",
                                            "1234567",
                                            "0",
                                            "00 hour  01 minute  00 seconds",
                                            "Done"};
    QTest::newRow("time rounds to whole seconds") << rounded << roundedValues;

    RunSummary unicode = sample;
    // outputPath holds raw UTF-8 bytes, while the expected text decodes them with fromUtf8. The
    // dialog must therefore decode the path as UTF-8, not as Latin-1.
    unicode.outputPath = "/data/out/r\xC3\xA9sultat.txt";
    QStringList unicodeValues = QStringList{"Content",
                                            "/data/dumps/content.rdf.u8",
                                            QString::fromUtf8("/data/out/r\xC3\xA9sultat.txt"),
                                            "Top/Arts",
                                            "No",
                                            "1",
                                            "1234567",
                                            "42",
                                            "01 hour  02 minute  05 seconds",
                                            "Done"};
    QTest::newRow("UTF-8 path") << unicode << unicodeValues;
}

void SummaryDialogTest::showsValues() {
    QFETCH(RunSummary, run);
    QFETCH(QStringList, expected);
    SummaryDialog dlg(run);
    QStringList shown;
    for (QLabel* label : values(dlg))
        shown << label->text();
    QCOMPARE(shown, expected);
}

void SummaryDialogTest::statusColour_data() {
    QTest::addColumn<RunStatus>("status");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("Canceled") << RunStatus::Canceled << QColor(255, 0, 0);
    QTest::newRow("Done") << RunStatus::Done << QColor(0, 0, 255);
}

void SummaryDialogTest::statusColour() {
    QFETCH(RunStatus, status);
    QFETCH(QColor, colour);
    RunSummary run = sampleRun();
    run.status = status;
    SummaryDialog dlg(run);
    // Row 9 is Status. The colour is read from the label's palette, WindowText role.
    QCOMPARE(value(dlg, 9)->palette().color(QPalette::WindowText), colour);
    // The other values keep the ordinary text colour.
    QVERIFY(value(dlg, 8)->palette().color(QPalette::WindowText) != colour);

    // And the label really paints in it.
    dlg.show();
    // grab() renders the shown label into a pixmap. Finding the colour among its pixels proves the
    // palette colour is actually painted, not only set.
    QVERIFY(hasPixelNear(value(dlg, 9)->grab().toImage(), colour));
}

void SummaryDialogTest::shadesEveryOtherRow() {
    SummaryDialog dlg(sampleRun());
    dlg.show();
    const QImage image = dlg.grab().toImage();
    // Just left of each caption, where nothing but the row's background shows.
    auto background = [&](int row) {
        // The point sits 3 pixels left of each caption, at half its height, in dialog coordinates.
        const QPoint p = caption(dlg, row)->mapTo(&dlg, QPoint(-3, caption(dlg, row)->height() / 2));
        // The grabbed image is in device pixels. Scaling the logical point by devicePixelRatio
        // keeps the sample correct on high-DPI screens.
        return image.pixelColor(p * image.devicePixelRatio());
    };
    const QColor plain = dlg.palette().color(QPalette::Window);
    // The band colour is taken from row 0 rather than fixed. The test only demands that it differs
    // from the window's own background.
    const QColor band = background(0);
    QVERIFY(band != plain);
    // Even rows show the band and odd rows show the plain window colour. Example: row 3 must equal
    // plain.
    for (int row = 0; row < 10; ++row)
        QVERIFY2(background(row) == (row % 2 == 0 ? band : plain), qPrintable(QString::number(row)));
}

void SummaryDialogTest::longPathKeepsWindowSize() {
    RunSummary run = sampleRun();
    // "/data/" plus 20 copies of a 22-character folder name plus "content.txt" gives a path of 457
    // characters.
    const QString longPath = "/data/" + QString("very-long-folder-name/").repeated(20) + "content.txt";
    run.outputPath = longPath.toStdString();
    SummaryDialog dlg(run);
    dlg.show();
    // Despite the long value, the window stays at most 600 pixels wide.
    QVERIFY(dlg.width() <= 600);
    // The value label's right edge, mapped into the dialog, must not pass the dialog's width, so
    // the path is clipped inside the window.
    QVERIFY(value(dlg, 2)->mapTo(&dlg, QPoint(value(dlg, 2)->width(), 0)).x() <= dlg.width());
    // Shortened on screen only: the full path stays in the text and the tooltip.
    QCOMPARE(value(dlg, 2)->text(), longPath);
    QCOMPARE(value(dlg, 2)->toolTip(), longPath);
}

void SummaryDialogTest::windowSetUp() {
    SummaryDialog dlg(sampleRun());
    QCOMPARE(dlg.windowTitle(), QString("Summary"));
    QVERIFY(dlg.isModal());
    QCOMPARE(viewResultButton(dlg)->text(), QString("&View Result"));
    QCOMPARE(closeButton(dlg)->text(), QString("&Close"));
    QCOMPARE(dlg.font().family(), QString("Verdana"));
    QCOMPARE(value(dlg, 0)->font().family(), QString("Verdana"));
    QCOMPARE(caption(dlg, 0)->font().family(), QString("Verdana"));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The expected position is half the leftover width and height of the primary screen's
    // geometry, using integer division. Example: a 1920-wide screen and a 500-wide dialog give x =
    // 710.
    QCOMPARE(dlg.pos(), QPoint((screen.width() - dlg.width()) / 2, (screen.height() - dlg.height()) / 2));
}

void SummaryDialogTest::viewResultClosesThenCallsBack() {
    SummaryDialog dlg(sampleRun());
    ViewCalls calls;
    recordViewCalls(dlg, calls);
    // A zero-delay timer fires only once an event loop runs, here the one inside exec(), so the
    // click lands while the dialog is modal. The button as context drops the timer if the button
    // is destroyed first.
    QTimer::singleShot(0, viewResultButton(dlg),
                       [&dlg] { QTest::mouseClick(viewResultButton(dlg), Qt::LeftButton); });

    // exec() returning shows the modal display has ended.
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(calls.outputs, QStringList{"/data/out/content.txt"});
    // false shows that the dialog was hidden before the callback ran.
    QCOMPARE(calls.visibleWhenCalled, QList<bool>{false});
}

// With no onViewResult set, the click must still close the dialog.
void SummaryDialogTest::viewResultWithoutCallback() {
    SummaryDialog dlg(sampleRun());
    dlg.show();
    QTest::mouseClick(viewResultButton(dlg), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
}

void SummaryDialogTest::closeDoesNotCallBack() {
    SummaryDialog dlg(sampleRun());
    ViewCalls calls;
    recordViewCalls(dlg, calls);
    // The same timer pattern clicks Close from inside exec(), which must return Rejected without
    // calling the callback.
    QTimer::singleShot(0, closeButton(dlg), [&dlg] { QTest::mouseClick(closeButton(dlg), Qt::LeftButton); });

    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
    QVERIFY(calls.outputs.isEmpty());
}

// A run that mended its dump says so in an eleventh row, and lists where
// behind Details; a run that mended nothing shows neither.
void SummaryDialogTest::repairedRunHasItsRowAndDetails() {
    RunSummary run = sampleRun();
    {
        SummaryDialog plain(run);
        // A default run has no repaired text, so no eleventh row and no Details button exist.
        QVERIFY(!caption(plain, 10));
        QVERIFY(!plain.findChild<QPushButton*>("detailsButton"));
    }
    run.repaired = "2 \"&\" escaped";
    run.repairNotes = {"line 46, column 30: \"&\" escaped", "line 348, column 60: \"&\" escaped"};
    SummaryDialog dlg(run);
    QCOMPARE(caption(dlg, 10)->text(), QString("Repaired"));
    QCOMPARE(value(dlg, 10)->text(), QString("2 \"&\" escaped"));
    // The Repaired row follows Status; Status keeps row 9.
    QCOMPARE(value(dlg, 9)->text(), QString("Done"));
    auto* details = dlg.findChild<QPushButton*>("detailsButton");
    QVERIFY(details);
    QString shown;
    // The zero-delay timer runs inside whatever event loop the click starts. It finds the box by
    // its object name, copies its informative text and accepts it so the box closes. With no box
    // present, it leaves shown empty and the comparison fails.
    QTimer::singleShot(0, &dlg, [&] {
        auto* box = dlg.findChild<QMessageBox*>("repairDetails");
        if (!box) return;
        shown = box->informativeText();
        box->accept();
    });
    details->click();
    // The notes appear one per line, joined by a single newline, in the order given.
    QCOMPARE(shown, QString("line 46, column 30: \"&\" escaped\nline 348, column 60: \"&\" escaped"));
}

// QTEST_MAIN creates the application object and runs each private slot in turn, calling a slot's
// _data function first to build its rows.
QTEST_MAIN(SummaryDialogTest)
#include "SummaryDialogTest.moc"
