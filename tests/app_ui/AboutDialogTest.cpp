// The about box: its texts, Esc from the window and from the Close button,
// the two links through a scripted opener, and its place on the screen.

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "BuildInfo.h"
#include "app/ui/AboutDialog.h"

using namespace tallowby;

namespace {

// Records each URL the dialog hands to the opener instead of opening it, so a test can compare the
// list in click order and can check that a key press opened nothing.
struct FakeLinks : LinkOpener {
    QList<QUrl> opened;
    void open(const QUrl& url) override { opened << url; }
};

} // namespace

// Each slot builds its own dialog with a fresh FakeLinks, so no opened URL or focus carries over
// from one test to the next.
class AboutDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void texts();
    void keys_data();
    void keys();
    void closeButtonCloses();
    void links();
    void centredOnTheScreen();
};

void AboutDialogTest::texts() {
    FakeLinks links;
    AboutDialog about(links);
    // Looks a label up by object name and, when none has that name, gives "<missing name>" rather
    // than dereferencing null, so a lost label fails as a readable mismatch that names it.
    auto text = [&](const char* name) {
        QLabel* label = about.findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    };
    QCOMPARE(about.windowTitle(), QString("About Tallowby"));
    QCOMPARE(text("titleLabel"), QString("Tallowby"));
    QCOMPARE(text("versionLabel"), QString("Version 1.1 (Build 531)"));
    // The static text must equal what the label shows, so any other place that prints the version
    // shows the same words.
    QCOMPARE(AboutDialog::versionText(), QString("Version 1.1 (Build 531)"));
    QCOMPARE(text("copyrightLabel"), QString::fromUtf8(build::kCopyright));
    QVERIFY(!text("copyrightLabel").isEmpty());
    QCOMPARE(text("contactLabel"), QString("Contact Infromation:"));
    QCOMPARE(text("mailCaption"), QString("E-mail:"));
    QCOMPARE(text("webCaption"), QString("WWW:"));
    QCOMPARE(text("mailLink"), QString::fromUtf8(build::kContactMail));
    QCOMPARE(text("webLink"), QString::fromUtf8(build::kContactWeb));
    QCOMPARE(about.findChild<QPushButton*>("closeButton")->text(), QString("&Close"));
    // The pointing hand is the only sign of which texts are clickable, so both links must have it
    // and a plain label must keep the arrow.
    for (const char* link : {"mailLink", "webLink"})
        QCOMPARE(about.findChild<QLabel*>(link)->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(about.findChild<QLabel*>("versionLabel")->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(about.font().family().startsWith("Verdana"));
}

// Each row gives where the focus sits, the key pressed and whether the dialog should end up
// hidden: only Escape closes it, from either focus, while a letter or Enter leaves it open.
void AboutDialogTest::keys_data() {
    QTest::addColumn<QString>("focus"); // "window" or "button"
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Esc on the window") << "window" << int(Qt::Key_Escape) << true;
    QTest::newRow("Esc on the Close button") << "button" << int(Qt::Key_Escape) << true;
    QTest::newRow("a letter on the window") << "window" << int(Qt::Key_A) << false;
    QTest::newRow("Enter on the window") << "window" << int(Qt::Key_Return) << false;
    QTest::newRow("a letter on the Close button") << "button" << int(Qt::Key_A) << false;
}

void AboutDialogTest::keys() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    FakeLinks links;
    AboutDialog about(links);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QWidget* target = &about;
    if (focus == "button") {
        target = about.findChild<QPushButton*>("closeButton");
        target->setFocus();
    } else {
        // The dialog takes the focus and any child's focus is cleared, so the key goes to the
        // dialog itself and not to the Close button.
        about.setFocus();
        if (about.focusWidget()) about.focusWidget()->clearFocus();
    }
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(about.isVisible(), !closes);
    QVERIFY(links.opened.isEmpty());
}

void AboutDialogTest::closeButtonCloses() {
    FakeLinks links;
    AboutDialog about(links);
    about.show();
    QTest::mouseClick(about.findChild<QPushButton*>("closeButton"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
}

void AboutDialogTest::links() {
    FakeLinks links;
    AboutDialog about(links);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.findChild<QLabel*>("mailLink"), Qt::LeftButton);
    QTest::mouseClick(about.findChild<QLabel*>("webLink"), Qt::LeftButton);
    // The other labels are no links.
    for (const char* other : {"titleLabel", "versionLabel", "copyrightLabel", "mailCaption", "webCaption"})
        QTest::mouseClick(about.findChild<QLabel*>(other), Qt::LeftButton);
    // The list follows the click order; the mail address gets a "mailto:" scheme in front, the web
    // address is passed as stored, and the clicks on the five plain labels add nothing.
    QCOMPARE(links.opened, (QList<QUrl>{QUrl("mailto:" + QString::fromUtf8(build::kContactMail)),
                                        QUrl(QString::fromUtf8(build::kContactWeb))}));
    QCOMPARE(links.opened[0].scheme(), QString("mailto"));
    // Opening a link leaves the about box open.
    QVERIFY(about.isVisible());
}

void AboutDialogTest::centredOnTheScreen() {
    // On the screen, not over the window that opens it.
    QWidget owner;
    // The owner sits near the screen's top-left corner, so a dialog centred over its owner would
    // land far from the screen's centre and fail the check below.
    owner.setGeometry(10, 10, 200, 150);
    owner.show();
    FakeLinks links;
    AboutDialog about(links, &owner);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const QRect screen = about.screen()->geometry();
    const QRect frame = about.frameGeometry();
    // A tolerance of two pixels allows for rounding when an odd width or height is halved; on
    // failure the message prints both centres.
    QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 2 &&
                 qAbs(frame.center().y() - screen.center().y()) <= 2,
             qPrintable(QString("%1,%2 vs %3,%4")
                            .arg(frame.center().x())
                            .arg(frame.center().y())
                            .arg(screen.center().x())
                            .arg(screen.center().y())));
}

QTEST_MAIN(AboutDialogTest)
#include "AboutDialogTest.moc"
