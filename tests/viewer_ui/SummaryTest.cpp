// The run summary window: its rows as the user reads them, the status colour,
// and what its two buttons do to the window and the main window's callback.

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "frmSummary.h"

using namespace tallowby;

// This declaration lets RunSummary be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(tallowby::RunSummary)

namespace {

// SumTotalTime 3725 seconds is 1 hour, 2 minutes and 5 seconds, which is how the summary spells
// it: "01 hour  02 minute  05 seconds".
RunSummary sampleRun() {
    RunSummary s;
    s.SumFileType = "Content";
    s.SumRdfFile = "/data/dumps/content.rdf.u8";
    s.SumOutput = "/data/out/content.txt";
    s.SumFilter = "Top/Arts";
    s.SumSplitFile = "No";
    s.SumCreatedFile = 1;
    s.SumTotalRecord = 1234567;
    s.SumRecordFound = 42;
    s.SumTotalTime = 3725;
    s.SumStatus = "Done";
    return s;
}

// Anti-aliased text blends with its background. Any pixel within 39 of the wanted value on every
// channel counts, and the scan stops at the first match.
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

// Records one entry per callback: the output path passed, and whether the dialog was still visible
// at that moment.
struct ViewCalls {
    QStringList outputs;
    QList<bool> visibleWhenCalled;
};

// The lambda captures both dlg and calls by reference, so both must outlive any click that fires
// the callback.
void recordViewCalls(frmSummary& dlg, ViewCalls& calls) {
    dlg.onViewResult = [&dlg, &calls](const QString& output) {
        calls.outputs << output;
        calls.visibleWhenCalled << dlg.isVisible();
    };
}

} // namespace

class SummaryTest : public QObject {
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
};

// lbl holds the ten captions and lblR the ten values, indexed alike. Each caption's top must lie
// below the previous caption's bottom. Each value must start at or right of its caption's right
// edge. Their vertical centres may differ by at most 2 pixels.
void SummaryTest::showsTenRowsInOrder() {
    frmSummary dlg(sampleRun());
    dlg.show();
    QStringList captions;
    for (QLabel* label : dlg.lbl) captions << label->text();
    QCOMPARE(captions, (QStringList{"File Type", "RDF File", "Output", "Filter", "Split File", "Created File",
                                    "Total Record", "Record Found", "Total Time", "Status"}));

    // Each value sits beside its caption, and the rows run top to bottom.
    int previousTop = -1;
    for (int i = 0; i < 10; ++i) {
        const QRect caption(dlg.lbl[i]->mapTo(&dlg, QPoint()), dlg.lbl[i]->size());
        const QRect value(dlg.lblR[i]->mapTo(&dlg, QPoint()), dlg.lblR[i]->size());
        QVERIFY2(caption.top() > previousTop, qPrintable(QString::number(i)));
        QVERIFY2(value.left() >= caption.right(), qPrintable(QString::number(i)));
        QVERIFY2(qAbs(value.center().y() - caption.center().y()) <= 2, qPrintable(QString::number(i)));
        previousTop = caption.bottom();
    }
}

// An empty run shows blank text fields, "0" for the three counts, and a zero time.
void SummaryTest::showsValues_data() {
    QTest::addColumn<RunSummary>("run");
    QTest::addColumn<QStringList>("values");

    const RunSummary sample = sampleRun();
    QTest::newRow("sample run") << sample
                                << QStringList{"Content",  "/data/dumps/content.rdf.u8",
                                               "/data/out/content.txt",  "Top/Arts",
                                               "No",       "1",
                                               "1234567",  "42",
                                               "01 hour  02 minute  05 seconds", "Done"};

    RunSummary nothing;
    nothing.SumStatus = "Canceled";
    QTest::newRow("empty run") << nothing
                               << QStringList{"", "", "", "", "", "0", "0", "0", "00 hour  00 minute  00 seconds",
                                              "Canceled"};

    // 59.6 seconds rounds to 60 before it is split, so it shows as 1 minute and 0 seconds, not as
    // 59.
    RunSummary rounded = sample;
    rounded.SumTotalTime = 59.6;
    rounded.SumCreatedFile = 12;
    rounded.SumRecordFound = 0;
    QStringList roundedValues = QStringList{"Content", "/data/dumps/content.rdf.u8", "/data/out/content.txt",
                                            "Top/Arts", "No", "12", "1234567", "0",
                                            "00 hour  01 minute  00 seconds", "Done"};
    QTest::newRow("time rounds to whole seconds") << rounded << roundedValues;

    // The std::string bytes are read as UTF-8, so "\xC3\xA9" shows as one character.
    RunSummary unicode = sample;
    unicode.SumOutput = "/data/out/r\xC3\xA9sultat.txt";
    QStringList unicodeValues = QStringList{"Content", "/data/dumps/content.rdf.u8",
                                            QString::fromUtf8("/data/out/r\xC3\xA9sultat.txt"),
                                            "Top/Arts", "No", "1", "1234567", "42",
                                            "01 hour  02 minute  05 seconds", "Done"};
    QTest::newRow("UTF-8 path") << unicode << unicodeValues;
}

void SummaryTest::showsValues() {
    QFETCH(RunSummary, run);
    QFETCH(QStringList, values);
    frmSummary dlg(run);
    QStringList shown;
    for (QLabel* label : dlg.lblR) shown << label->text();
    QCOMPARE(shown, values);
}

// Only the exact text "Canceled" turns red. A lower-case first letter, a trailing blank or an
// empty status stays blue.
void SummaryTest::statusColour_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("Canceled") << "Canceled" << QColor(255, 0, 0);
    QTest::newRow("Done") << "Done" << QColor(0, 0, 255);
    QTest::newRow("other case") << "canceled" << QColor(0, 0, 255);
    QTest::newRow("trailing blank") << "Canceled " << QColor(0, 0, 255);
    QTest::newRow("empty") << "" << QColor(0, 0, 255);
}

// lblR[9] is the status value. lblR[8] checks that the colour does not spread to other values. The
// paint check is skipped for an empty status, because an empty label draws no pixels in the
// colour.
void SummaryTest::statusColour() {
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    RunSummary run = sampleRun();
    run.SumStatus = status.toStdString();
    frmSummary dlg(run);
    QCOMPARE(dlg.lblR[9]->palette().color(QPalette::WindowText), colour);
    // The other values keep the ordinary text colour.
    QVERIFY(dlg.lblR[8]->palette().color(QPalette::WindowText) != colour);

    // And the label really paints in it.
    if (!status.isEmpty()) {
        dlg.show();
        QVERIFY(hasPixelNear(dlg.lblR[9]->grab().toImage(), colour));
    }
}

// The grabbed image is in device pixels, so each widget point is scaled by devicePixelRatio. Three
// pixels left of a caption, at mid-height, only the row's background shows. Row 0 must differ from
// the window colour. Even rows must match row 0 and odd rows the plain window colour.
void SummaryTest::shadesEveryOtherRow() {
    frmSummary dlg(sampleRun());
    dlg.show();
    const QImage image = dlg.grab().toImage();
    // Just left of each caption, where nothing but the row's background shows.
    auto background = [&](int row) {
        const QPoint p = dlg.lbl[row]->mapTo(&dlg, QPoint(-3, dlg.lbl[row]->height() / 2));
        return image.pixelColor(p * image.devicePixelRatio());
    };
    const QColor plain = dlg.palette().color(QPalette::Window);
    const QColor band = background(0);
    QVERIFY(band != plain);
    for (int row = 0; row < 10; ++row)
        QVERIFY2(background(row) == (row % 2 == 0 ? band : plain), qPrintable(QString::number(row)));
}

// Twenty repeats of a 22-character folder name push the path past 440 characters. Yet the window
// stays at most 600 wide, and the value label ends inside it.
void SummaryTest::longPathKeepsWindowSize() {
    RunSummary run = sampleRun();
    const QString longPath = "/data/" + QString("very-long-folder-name/").repeated(20) + "content.txt";
    run.SumOutput = longPath.toStdString();
    frmSummary dlg(run);
    dlg.show();
    QVERIFY(dlg.width() <= 600);
    QVERIFY(dlg.lblR[2]->mapTo(&dlg, QPoint(dlg.lblR[2]->width(), 0)).x() <= dlg.width());
    // Shortened on screen only: the full path stays in the text and the tooltip.
    QCOMPARE(dlg.lblR[2]->text(), longPath);
    QCOMPARE(dlg.lblR[2]->toolTip(), longPath);
}

// Centring uses integer division. For example, a 1920 by 1080 screen and a 400 by 300 dialog give
// the position (760, 390).
void SummaryTest::windowSetUp() {
    frmSummary dlg(sampleRun());
    QCOMPARE(dlg.windowTitle(), QString("Summary"));
    QVERIFY(dlg.isModal());
    QCOMPARE(dlg.cmdShow->text(), QString("&View Result"));
    QCOMPARE(dlg.cmdClose->text(), QString("&Close"));
    QCOMPARE(dlg.font().family(), QString("Verdana"));
    QCOMPARE(dlg.lblR[0]->font().family(), QString("Verdana"));
    QCOMPARE(dlg.lbl[0]->font().family(), QString("Verdana"));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(dlg.pos(), QPoint((screen.width() - dlg.width()) / 2, (screen.height() - dlg.height()) / 2));
}

// exec() blocks in its own event loop, so the click is queued with a zero timeout and runs once
// that loop starts. With cmdShow as context, the queued call is dropped if the button is destroyed
// first. The callback must see the dialog already hidden, so the dialog closes before calling
// back.
void SummaryTest::viewResultClosesThenCallsBack() {
    frmSummary dlg(sampleRun());
    ViewCalls calls;
    recordViewCalls(dlg, calls);
    QTimer::singleShot(0, dlg.cmdShow, [&dlg] { QTest::mouseClick(dlg.cmdShow, Qt::LeftButton); });

    // exec() returning shows the modal display has ended.
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(calls.outputs, QStringList{"/data/out/content.txt"});
    QCOMPARE(calls.visibleWhenCalled, QList<bool>{false});
}

// With no onViewResult set, the click still hides the dialog.
void SummaryTest::viewResultWithoutCallback() {
    frmSummary dlg(sampleRun());
    dlg.show();
    QTest::mouseClick(dlg.cmdShow, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
}

// Close must end exec with Rejected, hide the dialog, and leave the recorded outputs empty.
void SummaryTest::closeDoesNotCallBack() {
    frmSummary dlg(sampleRun());
    ViewCalls calls;
    recordViewCalls(dlg, calls);
    QTimer::singleShot(0, dlg.cmdClose, [&dlg] { QTest::mouseClick(dlg.cmdClose, Qt::LeftButton); });

    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
    QVERIFY(calls.outputs.isEmpty());
}

QTEST_MAIN(SummaryTest)
#include "SummaryTest.moc"
