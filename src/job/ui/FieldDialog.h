#pragma once
// The field dialog: adds a constant field (a name written between braces
// and a default value) to the job window's field grid, or edits the grid's
// current constant field.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tallowby {

class Prompter;

class FieldDialog : public QDialog {
    Q_OBJECT
  public:
    // fieldGrid: the job window's two-column field grid, read and written directly.
    // The dialog starts in add mode.
    FieldDialog(QTableWidget* fieldGrid, Prompter& prompter, QWidget* parent = nullptr);

    // Edit mode for the grid's current row: the field name (braces
    // included) and its default value.
    void startEdit(const QString& name, const QString& value);
    bool isEditing() const { return m_editing; }

  public slots:
    // Adds or rewrites the field and closes; an empty name does nothing,
    // a name already in the grid is refused with a message.
    void confirm();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTableWidget* m_fieldGrid;
    Prompter& m_prompter;
    bool m_editing = false;
    QLineEdit* m_nameEdit = nullptr;  // the name without braces
    QLineEdit* m_valueEdit = nullptr; // the default value
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace tallowby
