#include "frmAddField.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Services.h"

namespace tallowby {

namespace {

bool isEnterKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Writes a cell, keeping an existing item (and the flags the job window gave
// it) and otherwise making one from the grid's own prototype.
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column)) {
        item->setText(text);
        return;
    }
    QTableWidgetItem* item = grid->itemPrototype() ? grid->itemPrototype()->clone() : new QTableWidgetItem;
    item->setText(text);
    grid->setItem(row, column, item);
}

} // namespace

frmAddField::frmAddField(QTableWidget* fxc, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_fxc(fxc), m_prompter(prompter) {
    setModal(true);
    setWindowTitle(QStringLiteral("Add New Field"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Field Name :"), this), 0, 0);
    fields->addWidget(new QLabel(QStringLiteral("Default Value :"), this), 1, 0);
    for (int i = 0; i < 2; ++i) {
        txt[i] = new QLineEdit(this);
        txt[i]->setMinimumWidth(220);
        txt[i]->installEventFilter(this);
        fields->addWidget(txt[i], i, 1);
    }

    cmdOk = new QPushButton(QStringLiteral("&Add"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Enter is routed by the event filter alone: a default button would also
    // fire on Enter in the name box, where Enter only moves on to the value.
    for (QPushButton* b : {cmdOk, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
    }
    connect(cmdOk, &QPushButton::clicked, this, &frmAddField::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txt[0], txt[1]);
    setTabOrder(txt[1], cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    txt[0]->setFocus();

    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void frmAddField::FrmInit(const QString& s1, const QString& s2) {
    if (!s1.isEmpty()) {
        // The grid holds custom names as "{name}"; the box shows the bare name.
        txt[0]->setText(s1.mid(1, s1.size() - 2));
        txt[1]->setText(s2);
        cmdOk->setText(QStringLiteral("&Ok"));
        EditMode = true;
        setWindowTitle(QStringLiteral("Edit Field"));
    } else {
        setWindowTitle(QStringLiteral("Add New Field"));
    }
}

void frmAddField::cmdOk_Click() {
    const QString name = txt[0]->text();
    if (name.isEmpty()) return;

    // The bare name is compared with the cells as they stand, so it meets the
    // built-in fields but not other custom fields, which carry braces.
    for (int row = 0; row < m_fxc->rowCount(); ++row) {
        const QTableWidgetItem* cell = m_fxc->item(row, 0);
        if (cell && cell->text() == name) {
            m_prompter.message(QStringLiteral("field name already exist"), Prompter::Buttons::Ok);
            return;
        }
    }

    const QString braced = QLatin1Char('{') + name + QLatin1Char('}');
    if (EditMode) {
        const int row = m_fxc->currentRow();
        if (row >= 0 && row < m_fxc->rowCount()) {
            setCell(m_fxc, row, 0, braced);
            setCell(m_fxc, row, 1, txt[1]->text());
        }
    } else {
        const int row = m_fxc->rowCount();
        m_fxc->insertRow(row);
        setCell(m_fxc, row, 0, braced);
        setCell(m_fxc, row, 1, txt[1]->text());
    }
    accept();
}

bool frmAddField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);

    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (isEnterKey(key)) {
        if (watched == txt[0]) {
            if (!txt[0]->text().isEmpty()) txt[1]->setFocus();
        } else if (watched == txt[1]) {
            cmdOk_Click();
        }
        // On the buttons Enter does nothing; Space presses them.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tallowby
