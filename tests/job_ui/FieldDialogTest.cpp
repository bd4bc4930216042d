// The field dialog against a real field grid: what OK writes, when it refuses,
// and how Enter and Esc move through the dialog.

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "job/ui/FieldDialog.h"
#include "widgets/Services.h"

using namespace tallowby;

namespace {

class FakePrompter : public Prompter {
  public:
    QStringList texts;
    Answer message(const QString& text, Buttons buttons, Icon, const QString&) override {
        texts << text;
        buttonsSeen << buttons;
        return Answer::Ok;
    }
    QList<Buttons> buttonsSeen;
};

// Rows as "name|value"; the grid starts with built-in fields and one custom.
const QStringList kStartRows = {"title|", "link|", "{source}|dmoz", "description|"};

QStringList rowsOf(const QTableWidget& grid) {
    QStringList rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        auto cell = [&](int c) { return grid.item(r, c) ? grid.item(r, c)->text() : QString(); };
        rows << cell(0) + '|' + cell(1);
    }
    return rows;
}

struct Fixture {
    QTableWidget grid{0, 2};
    FakePrompter prompter;
    std::unique_ptr<FieldDialog> dialog;

    // editRow < 0: adding; otherwise editing that grid row, as the job window does.
    explicit Fixture(int editRow = -1) {
        for (const QString& row : kStartRows) {
            const int r = grid.rowCount();
            grid.insertRow(r);
            grid.setItem(r, 0, new QTableWidgetItem(row.section('|', 0, 0)));
            grid.setItem(r, 1, new QTableWidgetItem(row.section('|', 1)));
        }
        dialog = std::make_unique<FieldDialog>(&grid, prompter);
        if (editRow >= 0) {
            grid.setCurrentCell(editRow, 0);
            dialog->startEdit(grid.item(editRow, 0)->text(), grid.item(editRow, 1)->text());
        }
        dialog->show();
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog.get());
    }

    // The dialog's controls: the name (index 0) and value (1) boxes, the buttons.
    QLineEdit* edit(int index) const {
        return dialog->findChild<QLineEdit*>(index == 0 ? "nameEdit" : "valueEdit");
    }
    QPushButton* okButton() const { return dialog->findChild<QPushButton*>("okButton"); }
    QPushButton* cancelButton() const { return dialog->findChild<QPushButton*>("cancelButton"); }
};

} // namespace

class FieldDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void opensInDesignStateForAddOrEdit_data();
    void opensInDesignStateForAddOrEdit();
    void okWritesOrRefuses_data();
    void okWritesOrRefuses();
    void escAndCancelLeaveGridUnchanged_data();
    void escAndCancelLeaveGridUnchanged();
    void enterInNameMovesFocusOnlyWhenNameGiven_data();
    void enterInNameMovesFocusOnlyWhenNameGiven();
    void enterInValueActsLikeOk_data();
    void enterInValueActsLikeOk();
    void enterOnButtonsPressesNothing();
    void centredOnScreen();
};

void FieldDialogTest::opensInDesignStateForAddOrEdit_data() {
    QTest::addColumn<int>("editRow");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("okCaption");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("add") << -1 << "Add New Field"
                         << "&Add" << false << ""
                         << "";
    QTest::newRow("edit {source}") << 2 << "Edit Field"
                                   << "&Ok" << true << "source"
                                   << "dmoz";
}

void FieldDialogTest::opensInDesignStateForAddOrEdit() {
    QFETCH(int, editRow);
    QFETCH(QString, title);
    QFETCH(QString, okCaption);
    QFETCH(bool, editMode);
    QFETCH(QString, name);
    QFETCH(QString, value);
    Fixture f(editRow);
    QCOMPARE(f.dialog->windowTitle(), title);
    QCOMPARE(f.okButton()->text(), okCaption);
    QCOMPARE(f.cancelButton()->text(), QString("&Cancel"));
    QCOMPARE(f.dialog->isEditing(), editMode);
    QCOMPARE(f.edit(0)->text(), name);
    QCOMPARE(f.edit(1)->text(), value);
    QVERIFY(f.dialog->isModal());
}

void FieldDialogTest::okWritesOrRefuses_data() {
    QTest::addColumn<int>("editRow");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<bool>("closed");

    const QStringList none;
    const QStringList exists = {"field name already exist"};
    auto with = [](QStringList rows, int at, const QString& row) {
        if (at < 0)
            rows << row;
        else
            rows[at] = row;
        return rows;
    };

    QTest::newRow("add appends braced name")
        << -1 << "origin"
        << "archive" << none << with(kStartRows, -1, "{origin}|archive") << true;
    QTest::newRow("add with empty value") << -1 << "origin"
                                          << "" << none << with(kStartRows, -1, "{origin}|") << true;
    QTest::newRow("empty name does nothing") << -1 << ""
                                             << "archive" << none << kStartRows << false;
    QTest::newRow("built-in name is taken") << -1 << "title"
                                            << "x" << exists << kStartRows << false;
    QTest::newRow("comparison is case-sensitive") << -1 << "Title"
                                                  << "x" << none << with(kStartRows, -1, "{Title}|x") << true;
    // Custom names carry braces in the grid, so the bare name never meets them.
    QTest::newRow("same custom name twice")
        << -1 << "source"
        << "archive" << none << with(kStartRows, -1, "{source}|archive") << true;
    QTest::newRow("typed braces meet the custom field") << -1 << "{source}"
                                                        << "" << exists << kStartRows << false;

    QTest::newRow("edit keeps name, new value") << 2 << "source"
                                                << "x" << none << with(kStartRows, 2, "{source}|x") << true;
    QTest::newRow("edit renames") << 2 << "origin"
                                  << "dmoz" << none << with(kStartRows, 2, "{origin}|dmoz") << true;
    QTest::newRow("edit onto built-in name") << 2 << "link"
                                             << "x" << exists << kStartRows << false;
    QTest::newRow("edit with empty name") << 2 << ""
                                          << "x" << none << kStartRows << false;
}

void FieldDialogTest::okWritesOrRefuses() {
    QFETCH(int, editRow);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rowsAfter);
    QFETCH(bool, closed);
    Fixture f(editRow);
    f.edit(0)->setText(name);
    f.edit(1)->setText(value);

    QTest::mouseClick(f.okButton(), Qt::LeftButton);

    QCOMPARE(f.prompter.texts, messages);
    for (auto buttons : f.prompter.buttonsSeen)
        QCOMPARE(buttons, Prompter::Buttons::Ok);
    QCOMPARE(rowsOf(f.grid), rowsAfter);
    QCOMPARE(f.dialog->isVisible(), !closed);
    if (closed) {
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    } else {
        // A refused entry stays in the boxes to be corrected.
        QCOMPARE(f.edit(0)->text(), name);
        QCOMPARE(f.edit(1)->text(), value);
    }
}

void FieldDialogTest::escAndCancelLeaveGridUnchanged_data() {
    QTest::addColumn<int>("editRow");
    QTest::addColumn<int>("where"); // 0, 1: Esc in the name or value box; 2: Esc on OK; 3: click Cancel
    for (int editRow : {-1, 2}) {
        const char* mode = editRow < 0 ? "add" : "edit";
        QTest::addRow("%s: Esc in name", mode) << editRow << 0;
        QTest::addRow("%s: Esc in value", mode) << editRow << 1;
        QTest::addRow("%s: Esc on Ok", mode) << editRow << 2;
        QTest::addRow("%s: Cancel", mode) << editRow << 3;
    }
}

void FieldDialogTest::escAndCancelLeaveGridUnchanged() {
    QFETCH(int, editRow);
    QFETCH(int, where);
    Fixture f(editRow);
    f.edit(0)->setText("origin");
    f.edit(1)->setText("archive");

    if (where < 2) {
        f.edit(where)->setFocus();
        QTest::keyClick(f.edit(where), Qt::Key_Escape);
    } else if (where == 2) {
        f.okButton()->setFocus();
        QTest::keyClick(f.okButton(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
    }

    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(rowsOf(f.grid), kStartRows);
    QVERIFY(f.prompter.texts.isEmpty());
}

void FieldDialogTest::enterInNameMovesFocusOnlyWhenNameGiven_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focusAfter");
    QTest::newRow("name, Return") << "origin" << int(Qt::Key_Return) << 1;
    QTest::newRow("name, keypad Enter") << "origin" << int(Qt::Key_Enter) << 1;
    QTest::newRow("taken name only moves on") << "title" << int(Qt::Key_Return) << 1;
    QTest::newRow("empty name stays") << "" << int(Qt::Key_Return) << 0;
}

void FieldDialogTest::enterInNameMovesFocusOnlyWhenNameGiven() {
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, focusAfter);
    Fixture f;
    f.edit(0)->setText(name);
    f.edit(1)->setText("archive");
    f.edit(0)->setFocus();

    QTest::keyClick(f.edit(0), Qt::Key(key));

    QCOMPARE(f.dialog->focusWidget(), f.edit(focusAfter));
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(rowsOf(f.grid), kStartRows);
    QVERIFY(f.prompter.texts.isEmpty());
}

void FieldDialogTest::enterInValueActsLikeOk_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<bool>("closed");
    const QStringList added = QStringList(kStartRows) << "{origin}|archive";
    QTest::newRow("Return adds") << "origin" << int(Qt::Key_Return) << QStringList() << added << true;
    QTest::newRow("keypad Enter adds") << "origin" << int(Qt::Key_Enter) << QStringList() << added << true;
    QTest::newRow("empty name does nothing")
        << "" << int(Qt::Key_Return) << QStringList() << kStartRows << false;
    QTest::newRow("taken name is refused")
        << "title" << int(Qt::Key_Return) << QStringList{"field name already exist"} << kStartRows << false;
}

void FieldDialogTest::enterInValueActsLikeOk() {
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rowsAfter);
    QFETCH(bool, closed);
    Fixture f;
    f.edit(0)->setText(name);
    f.edit(1)->setText("archive");
    f.edit(1)->setFocus();

    QTest::keyClick(f.edit(1), Qt::Key(key));

    QCOMPARE(f.prompter.texts, messages);
    QCOMPARE(rowsOf(f.grid), rowsAfter);
    QCOMPARE(f.dialog->isVisible(), !closed);
}

void FieldDialogTest::enterOnButtonsPressesNothing() {
    // Neither button is a default button, so Enter on either leaves the dialog be.
    Fixture f;
    f.edit(0)->setText("origin");
    for (QPushButton* button : {f.okButton(), f.cancelButton()}) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QVERIFY2(f.dialog->isVisible(), qPrintable(button->text()));
    }
    QCOMPARE(rowsOf(f.grid), kStartRows);
}

void FieldDialogTest::centredOnScreen() {
    Fixture f;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(f.dialog->pos(),
             QPoint((screen.width() - f.dialog->width()) / 2, (screen.height() - f.dialog->height()) / 2));
}

QTEST_MAIN(FieldDialogTest)
#include "FieldDialogTest.moc"
