// The introduction window: the page comes from inside the program, is the
// page kept in the repository, teaches the program, and its links stay on it
// or go to the desktop.

#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include "app/ui/AboutDialog.h"
#include "app/ui/IntroView.h"

using namespace tallowby;

namespace {

// The same recording opener as in the about box tests: a link that should leave the program lands
// in the list and is not opened.
struct FakeLinks : LinkOpener {
    QList<QUrl> opened;
    void open(const QUrl& url) override { opened << url; }
};

// One link as the reader sees it: its target, its whole visible text and where it starts; -1 means
// no link was found.
struct PageLink {
    QString href;
    QString text;
    int position = -1; // of its first character in the document
};

// The links of the page, in page order; with onThisPage only those of the
// paragraph that begins "On this page:".
QList<PageLink> pageLinks(const QTextDocument& page, bool onThisPage) {
    // Blocks are walked in document order and the fragments of each block in order, so the list
    // keeps page order.
    QList<PageLink> links;
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
        if (onThisPage && !block.text().startsWith(QStringLiteral("On this page:"))) continue;
        // A fragment joins the last link only when it has the same href and starts where that
        // link's text ends: "Load" at 120 and "Project" at 124 with one href give a single link at
        // 120, while the same href again later on the page gives a new entry.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Fragments without an anchor, and anchors that only name a place (with no href), are
            // not links.
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            // A link may be split over fragments of different formats.
            if (!links.isEmpty() && links.last().href == format.anchorHref() &&
                links.last().position + links.last().text.size() == fragment.position())
                links.last().text += fragment.text();
            else
                links << PageLink{format.anchorHref(), fragment.text(), fragment.position()};
        }
    }
    return links;
}

// Where the anchor of that name sits in the document, or -1.
int anchorPosition(const QTextDocument& page, const QString& name) {
    // Names are matched without the leading '#', so callers strip it with mid(1); the first
    // fragment carrying the name gives the position.
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name)) return it.fragment().position();
    return -1;
}

// The cursor rectangle just before the character at that position, in the viewport's coordinates,
// so it changes as the page scrolls.
QRect placeOf(QTextBrowser* browser, int position) {
    QTextCursor cursor(browser->document());
    cursor.setPosition(position);
    return browser->cursorRect(cursor);
}

} // namespace

class IntroViewTest : public QObject {
    Q_OBJECT
  private slots:
    void pageComesFromTheProgram();
    void pageTeachesTheProgram_data();
    void pageTeachesTheProgram();
    void linksStayOnThePage();
    void onThisPageLinksScrollToTheirPlace_data();
    void onThisPageLinksScrollToTheirPlace();
    void everyLinkOfThePageLeadsSomewhere();
    void webAndMailLinksGoToTheDesktop_data();
    void webAndMailLinksGoToTheDesktop();
    void browserFillsTheWindow();
};

void IntroViewTest::pageComesFromTheProgram() {
    // The page compiled into the program must be byte for byte the repository's file; the run has
    // to set TALLOWBY_SOURCE_DIR, and when the file will not open the message names the path it
    // tried.
    QFile built(":/introduction/intro.html");
    QVERIFY(built.open(QIODevice::ReadOnly));
    QFile kept(qEnvironmentVariable("TALLOWBY_SOURCE_DIR") + "/data/intro.html");
    QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(kept.fileName()));
    QCOMPARE(built.readAll(), kept.readAll());

    FakeLinks links;
    IntroView intro(links);
    auto* browser = intro.findChild<QTextBrowser*>("introBrowser");
    QVERIFY(browser);
    QCOMPARE(browser->source(), IntroView::pageUrl());
    // Over 5000 characters of text shows the whole page loaded, not an empty or cut-off one.
    QVERIFY(browser->toPlainText().size() > 5000);
}

void IntroViewTest::pageTeachesTheProgram_data() {
    QTest::addColumn<QString>("text");
    // Each phrase becomes its own row named after it, so a failure names the phrase the page no
    // longer contains.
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
    FakeLinks links;
    IntroView intro(links);
    QVERIFY(intro.findChild<QTextBrowser*>("introBrowser")->toPlainText().contains(text));
}

void IntroViewTest::linksStayOnThePage() {
    FakeLinks links;
    IntroView intro(links);
    // A window of 600 by 400 is small enough for the page to scroll; QTRY waits because the scroll
    // may land only after events are processed.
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

void IntroViewTest::onThisPageLinksScrollToTheirPlace_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("text");
    // The rows come from the page itself, one per link of its section list, named by the link's
    // href.
    FakeLinks opener;
    IntroView intro(opener);
    const QList<PageLink> links =
        pageLinks(*intro.findChild<QTextBrowser*>("introBrowser")->document(), true);
    for (const PageLink& link : links)
        QTest::newRow(qPrintable(link.href)) << link.href << link.text;
    // When fewer than five section links are found, a row with an empty href is added; it fails
    // the '#' check below, so a page that lost its list fails rather than running no rows.
    if (links.size() < 5) QTest::newRow("the page lists its sections") << QString() << QString();
}

// A click on a link of the page's list of sections scrolls the page until
// that section is at the top (or as far as the page goes), and the page
// stays the one shown.
void IntroViewTest::onThisPageLinksScrollToTheirPlace() {
    QFETCH(QString, href);
    QFETCH(QString, text);
    QVERIFY2(href.startsWith('#'), qPrintable("not a place on the page: " + href));
    FakeLinks links;
    IntroView intro(links);
    // 320 pixels high, so the bar has a maximum above zero and a section further down has room to
    // scroll to.
    intro.resize(600, 320);
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    auto* browser = intro.findChild<QTextBrowser*>("introBrowser");
    const int target = anchorPosition(*browser->document(), href.mid(1));
    QVERIFY2(target >= 0, qPrintable("no anchor " + href + " on the page"));

    QScrollBar* bar = browser->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    QVERIFY2(bar->maximum() > 0, "the view must be small enough to scroll");
    PageLink link;
    // When the same href and text appear twice, the last match is the one clicked.
    for (const PageLink& l : pageLinks(*browser->document(), true))
        if (l.href == href && l.text == text) link = l;
    QVERIFY(link.position >= 0);
    // The middle of the link's first character.
    const QRect from = placeOf(browser, link.position), to = placeOf(browser, link.position + 1);
    QCOMPARE(from.y(), to.y());
    const QPoint click((from.x() + to.x()) / 2, from.center().y());
    QVERIFY2(browser->viewport()->rect().contains(click), "the link is in view before scrolling");
    // anchorAt confirms the computed point really hits this link before the click is sent.
    QCOMPARE(browser->anchorAt(click), href);

    // A real mouse click on the viewport, not an emitted signal, so the browser's own handling of
    // a press and release on a link is tested.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, click);
    QTRY_VERIFY(bar->value() > 0);
    const QRect place = placeOf(browser, target);
    // After the scroll the anchor must be inside the viewport, and within one line of its top
    // unless the bar is at its maximum, since a section near the end of the page cannot rise to
    // the top.
    QVERIFY2(place.top() >= 0 && place.bottom() < browser->viewport()->height(),
             qPrintable(QString("anchor at %1 of %2").arg(place.top()).arg(browser->viewport()->height())));
    QVERIFY2(place.top() < place.height() || bar->value() == bar->maximum(),
             qPrintable(QString("anchor at %1, not at the top").arg(place.top())));
    QCOMPARE(browser->source(), IntroView::pageUrl());
    QVERIFY(links.opened.isEmpty());
}

// Every link of the page leads to a place on it or to the web or mail.
void IntroViewTest::everyLinkOfThePageLeadsSomewhere() {
    FakeLinks opener;
    IntroView intro(opener);
    const QTextDocument& page = *intro.findChild<QTextBrowser*>("introBrowser")->document();
    const QList<PageLink> links = pageLinks(page, false);
    // At least ten links, so the loop below checks a real page and not an almost empty one.
    QVERIFY(links.size() >= 10);
    for (const PageLink& link : links) {
        const QUrl url(link.href);
        // A '#' link must name an anchor that exists on the page; any other link may only use
        // http, https or mailto, so an "ftp:" link fails here.
        if (link.href.startsWith('#'))
            QVERIFY2(anchorPosition(page, link.href.mid(1)) >= 0, qPrintable("no anchor " + link.href));
        else
            QVERIFY2(QStringList({"http", "https", "mailto"}).contains(url.scheme()), qPrintable(link.href));
    }
}

void IntroViewTest::webAndMailLinksGoToTheDesktop_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opened");
    // Only http, https and mailto reach the opener; local files, other resources beside the page
    // and ftp are dropped without opening anything.
    QTest::newRow("web") << QUrl("https://www.example.org/odp?x=1") << true;
    QTest::newRow("plain web") << QUrl("http://example.org/") << true;
    QTest::newRow("mail") << QUrl("mailto:someone@example.org") << true;
    QTest::newRow("local file") << QUrl("file:///etc/hostname") << false;
    QTest::newRow("other page beside it") << QUrl("qrc:/introduction/other.html") << false;
    QTest::newRow("other resource") << QUrl("qrc:/other") << false;
    QTest::newRow("ftp") << QUrl("ftp://example.org/") << false;
}

// A link to the web or mail goes to the desktop's program for it; nothing
// is followed inside the window, which keeps the page where it was.
void IntroViewTest::webAndMailLinksGoToTheDesktop() {
    QFETCH(QUrl, url);
    QFETCH(bool, opened);
    FakeLinks links;
    IntroView intro(links);
    intro.resize(600, 320);
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    auto* browser = intro.findChild<QTextBrowser*>("introBrowser");
    // The page is scrolled to 200 and its text kept first, so the checks below show that the click
    // neither replaced the page nor moved it.
    browser->verticalScrollBar()->setValue(200);
    const QString shown = browser->toPlainText();

    emit browser->anchorClicked(url);
    QCOMPARE(links.opened, opened ? QList<QUrl>{url} : QList<QUrl>{});
    QCOMPARE(browser->source(), IntroView::pageUrl());
    QCOMPARE(browser->toPlainText(), shown);
    QCOMPARE(browser->verticalScrollBar()->value(), 200);
}

void IntroViewTest::browserFillsTheWindow() {
    FakeLinks links;
    IntroView intro(links);
    intro.resize(700, 450);
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    auto* browser = intro.findChild<QTextBrowser*>("introBrowser");
    // The browser covers the whole window at both sizes, so it follows a resize; a horizontal
    // maximum of 0 at 500 pixels wide shows the text wraps to the width instead of scrolling
    // sideways.
    QCOMPARE(browser->geometry(), intro.rect());
    intro.resize(500, 300);
    QCOMPARE(browser->geometry(), intro.rect());
    QCOMPARE(browser->horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(IntroViewTest)
#include "IntroViewTest.moc"
