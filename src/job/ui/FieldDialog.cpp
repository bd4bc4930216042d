#include "job/ui/FieldDialog.h"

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

#include "widgets/Services.h"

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

FieldDialog::FieldDialog(QTableWidget* fieldGrid, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_fieldGrid(fieldGrid), m_prompter(prompter) {
    setModal(true);
    setWindowTitle(QStringLiteral("Add New Field"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Field Name :"), this), 0, 0);
    fields->addWidget(new QLabel(QStringLiteral("Default Value :"), this), 1, 0);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName("nameEdit");
    m_valueEdit = new QLineEdit(this);
    m_valueEdit->setObjectName("valueEdit");
    int row = 0;
    for (QLineEdit* edit : {m_nameEdit, m_valueEdit}) {
        edit->setMinimumWidth(220);
        edit->installEventFilter(this);
        fields->addWidget(edit, row++, 1);
    }

    m_okButton = new QPushButton(QStringLiteral("&Add"), this);
    m_okButton->setObjectName("okButton");
    m_cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancelButton->setObjectName("cancelButton");
    // Enter is routed by the event filter alone: a default button would also
    // fire on Enter in the name box, where Enter only moves on to the value.
    for (QPushButton* b : {m_okButton, m_cancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
    }
    connect(m_okButton, &QPushButton::clicked, this, &FieldDialog::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_nameEdit, m_valueEdit);
    setTabOrder(m_valueEdit, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    m_nameEdit->setFocus();

    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void FieldDialog::startEdit(const QString& name, const QString& value) {
    if (name.isEmpty()) return;
    // The grid holds constant fields as "{name}"; the box shows the bare name.
    m_nameEdit->setText(name.mid(1, name.size() - 2));
    m_valueEdit->setText(value);
    m_okButton->setText(QStringLiteral("&Ok"));
    m_editing = true;
    setWindowTitle(QStringLiteral("Edit Field"));
}

void FieldDialog::confirm() {
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) return;

    // The bare name is compared with the cells as they stand, so it meets the
    // built-in fields but not other constant fields, which carry braces.
    for (int row = 0; row < m_fieldGrid->rowCount(); ++row) {
        const QTableWidgetItem* cell = m_fieldGrid->item(row, 0);
        if (cell && cell->text() == name) {
            m_prompter.message(QStringLiteral("field name already exist"), Prompter::Buttons::Ok);
            return;
        }
    }

    const QString braced = QLatin1Char('{') + name + QLatin1Char('}');
    if (m_editing) {
        const int row = m_fieldGrid->currentRow();
        if (row >= 0 && row < m_fieldGrid->rowCount()) {
            setCell(m_fieldGrid, row, 0, braced);
            setCell(m_fieldGrid, row, 1, m_valueEdit->text());
        }
    } else {
        const int row = m_fieldGrid->rowCount();
        m_fieldGrid->insertRow(row);
        setCell(m_fieldGrid, row, 0, braced);
        setCell(m_fieldGrid, row, 1, m_valueEdit->text());
        m_fieldGrid->scrollToItem(m_fieldGrid->item(row, 0));
    }
    accept();
}

bool FieldDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);

    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (isEnterKey(key)) {
        if (watched == m_nameEdit) {
            if (!m_nameEdit->text().isEmpty()) m_valueEdit->setFocus();
        } else if (watched == m_valueEdit) {
            confirm();
        }
        // On the buttons Enter does nothing; Space presses them.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tallowby
