// The viewer on a table of a PostgreSQL database, opened by its URI as a
// database file is: the table's rows under its captions, the URI in the
// status line and the question, and a password typed into the URI nowhere.

#include <QTableWidget>
#include <QtTest>

#include "FakeViewerHost.h"
#include "PgTestServer.h"
#include "viewer/ui/ViewerWindow.h"

using namespace tallowby;
using namespace tallowby::test;

class ViewerWindowPostgresTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void tablePages();
    void passwordNeverShows_data();
    void passwordNeverShows();

  private:
    QTableWidget* grid() const { return m_viewer->findChild<QTableWidget*>("grid"); }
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
    QString uri() const { return QString::fromStdString(m_db->uri()); }

    std::unique_ptr<PgDatabase> m_db;
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<ViewerWindow> m_viewer;
};

void ViewerWindowPostgresTest::init() {
    m_db = std::make_unique<PgDatabase>();
    // The layout the PostgreSQL output writes: rowid first.
    m_db->query("CREATE TABLE links (rowid bigint PRIMARY KEY, link_id bigint, title text);"
                "INSERT INTO links SELECT i, i * 10, 'title ' || i FROM generate_series(1, 250) i");
    m_host = std::make_unique<FakeHost>();
    m_prompter = std::make_unique<FakePrompter>();
    m_viewer = std::make_unique<ViewerWindow>(*m_host, *m_prompter);
    m_viewer->resize(800, 500);
    m_viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
}

void ViewerWindowPostgresTest::cleanup() {
    m_viewer.reset();
    m_prompter.reset();
    m_host.reset();
    m_db.reset();
}

// The table's columns but rowid as captions, paged in rowid order; a
// database with several tables asks which one.
void ViewerWindowPostgresTest::tablePages() {
    QVERIFY(m_viewer->openFile(uri()));
    QCOMPARE(m_host->outputsFinished, 1);
    QCOMPARE(m_viewer->lineCount(), std::uint64_t(250));
    QCOMPARE(captions(), (QStringList{"link_id", "title"}));
    QCOMPARE(cell(0, 1), QString("title 1"));
    QCOMPARE(m_viewer->viewStatus(), "250 rows in table links of " + uri());
    QCOMPARE(m_host->status.last(), m_viewer->viewStatus());
    m_viewer->nextPage();
    m_viewer->nextPage();
    QCOMPARE(cell(0, 0), QString("2010"));
    QCOMPARE(cell(49, 1), QString("title 250"));
    QVERIFY(m_prompter->choices.isEmpty());

    m_db->query("CREATE TABLE categories (rowid bigint, category_id bigint, name text);"
                "INSERT INTO categories VALUES (1, 7, 'Arts')");
    m_prompter->pick = 1;
    QVERIFY(m_viewer->openFile(uri()));
    QCOMPARE(m_prompter->choices, (QList<QStringList>{{"links", "categories"}}));
    QCOMPARE(m_prompter->questions, QStringList{uri() + " holds several tables. Which one?"});
    QCOMPARE(captions(), (QStringList{"category_id", "name"}));
    QCOMPARE(cell(0, 1), QString("Arts"));
    QCOMPARE(m_viewer->viewStatus(), "1 rows in table categories of " + uri());
}

void ViewerWindowPostgresTest::passwordNeverShows_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("status"); // %1: the masked URI; for a failure, a part of it
    QTest::newRow("right password") << "tallowby-secret" << true << "250 rows in table links of %1";
    QTest::newRow("wrong password") << "wrongpw" << false << "password authentication failed";
}

// The status line and the question show "***" where the URI holds the
// password, whether the server takes it or not.
void ViewerWindowPostgresTest::passwordNeverShows() {
    QFETCH(QString, password);
    QFETCH(bool, opens);
    QFETCH(QString, status);
    m_db->query("GRANT SELECT ON ALL TABLES IN SCHEMA public TO tallowby_pw;"
                "CREATE TABLE other (rowid bigint, a text); GRANT SELECT ON other TO tallowby_pw");
    const QString withPassword =
        QString("postgresql://tallowby_pw:%1@/%2?host=%3")
            .arg(password, QString::fromStdString(m_db->name()), QString::fromStdString(pgServerDir()));
    QString masked = withPassword;
    masked.replace(":" + password + "@", ":***@");
    m_prompter->pick = 0;

    QCOMPARE(m_viewer->openFile(withPassword), opens);
    if (opens) {
        QCOMPARE(m_viewer->viewStatus(), status.arg(masked));
        QCOMPARE(m_prompter->questions, QStringList{masked + " holds several tables. Which one?"});
        QCOMPARE(cell(0, 1), QString("title 1"));
    } else {
        QVERIFY2(m_viewer->viewStatus().contains(status), qPrintable(m_viewer->viewStatus()));
        QVERIFY2(m_viewer->viewStatus().contains(QString::fromStdString(m_db->name())),
                 qPrintable(m_viewer->viewStatus()));
    }
    for (const QString& text : m_host->status + m_prompter->questions + m_prompter->texts)
        QVERIFY2(!text.contains(password), qPrintable(text));
}

QTEST_MAIN(ViewerWindowPostgresTest)
#include "ViewerWindowPostgresTest.moc"
