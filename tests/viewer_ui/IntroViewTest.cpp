// The introduction window: the page comes from inside the program, is the
// page kept in the repository, teaches the program, and its links stay on it.

#include <QFile>
#include <QScrollBar>
#include <QTextBrowser>
#include <QtTest>

#include "IntroView.h"

using namespace tallowby;

// QtTest runs each private slot as a test. A slot ending in _data fills the table that the slot of
// the same name reads with QFETCH.
class IntroViewTest : public QObject {
    Q_OBJECT
  private slots:
    void pageComesFromTheProgram();
    void pageTeachesTheProgram_data();
    void pageTeachesTheProgram();
    void linksStayOnThePage();
    void browserFillsTheWindow();
};

// The page built into the Qt resource must match the copy in the source tree, found through
// TALLOWBY_SOURCE_DIR. If that variable is unset, the path becomes "/data/intro.html" and the
// failure prints it. The browser's source must be the page URL. More than 5000 characters of text
// rules out an empty or stub page.
void IntroViewTest::pageComesFromTheProgram() {
    QFile built(":/introduction/intro.html");
    QVERIFY(built.open(QIODevice::ReadOnly));
    QFile kept(qEnvironmentVariable("TALLOWBY_SOURCE_DIR") + "/data/intro.html");
    QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(kept.fileName()));
    QCOMPARE(built.readAll(), kept.readAll());

    IntroView intro;
    auto* browser = intro.findChild<QTextBrowser*>("introBrowser");
    QVERIFY(browser);
    QCOMPARE(browser->source(), IntroView::pageUrl());
    QVERIFY(browser->toPlainText().size() > 5000);
}

// Each row is named by its own text. The check uses contains, so case, spelling and punctuation
// must match exactly as written.
void IntroViewTest::pageTeachesTheProgram_data() {
    QTest::addColumn<QString>("text");
    for (const char* t : {"structure dump",
                          "content dump",
                          "Category hierarchy information",
                          "Links within each category",
                          ".txt",
                          ".csv",
                          ".tab",
                          ".asc",
                          ".dat",
                          "Default",
                          "Add New Field",
                          "{source}",
                          "[!a-z]",
                          "#",
                          "Set a root",
                          "Category Path Filter",
                          "links00002.txt",
                          "Cheking File Type...",
                          "STOP",
                          "Canceled",
                          "View Result",
                          ".mqp",
                          "Load Project",
                          "Max Row",
                          "Load from file",
                          "tallowby-cli --type content"})
        QTest::newRow(t) << QString(t);
}

void IntroViewTest::pageTeachesTheProgram() {
    QFETCH(QString, text);
    IntroView intro;
    QVERIFY(intro.findChild<QTextBrowser*>("introBrowser")->toPlainText().contains(text));
}

// QTRY_VERIFY polls because the scroll to the "#cli" anchor can land after events are processed.
// The source staying at pageUrl shows the anchor moved within the page. The web, local-file,
// relative and other-resource links must all leave the source unchanged.
void IntroViewTest::linksStayOnThePage() {
    IntroView intro;
    intro.resize(600, 400);
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    auto* browser = intro.findChild<QTextBrowser*>("introBrowser");
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
    emit browser->anchorClicked(QUrl("#cli"));
    QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
    QCOMPARE(browser->source(), IntroView::pageUrl());
    // Nothing outside the page is followed.
    for (const char* away :
         {"https://www.example.org/", "file:///etc/hostname", "other.html", "qrc:/other"}) {
        emit browser->anchorClicked(QUrl(away));
        QCOMPARE(browser->source(), IntroView::pageUrl());
    }
}

// The browser's geometry must equal the window's rectangle both at the first size and after
// shrinking to 500 by 300. A horizontal scroll bar maximum of 0 means the text wraps to the
// narrower width.
void IntroViewTest::browserFillsTheWindow() {
    IntroView intro;
    intro.resize(700, 450);
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    auto* browser = intro.findChild<QTextBrowser*>("introBrowser");
    QCOMPARE(browser->geometry(), intro.rect());
    intro.resize(500, 300);
    QCOMPARE(browser->geometry(), intro.rect());
    QCOMPARE(browser->horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(IntroViewTest)
#include "IntroViewTest.moc"
