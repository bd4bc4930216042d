#pragma once
// The field dialog: adds a custom field (a name written between braces and
// a default value) to the job window's field grid, or edits the grid's
// current custom field.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tallowby {

class Prompter;

class frmAddField : public QDialog {
    Q_OBJECT
public:
    // fxc: the job window's two-column field grid, read and written directly.
    frmAddField(QTableWidget* fxc, Prompter& prompter, QWidget* parent = nullptr);

    // Prepares the dialog: adding when s1 is empty, otherwise editing the
    // field s1 (braces included) with the default value s2.
    void FrmInit(const QString& s1 = QString(), const QString& s2 = QString());

    bool EditMode = false;
    QLineEdit* txt[2] = {nullptr, nullptr}; // 0: name without braces, 1: default value
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void cmdOk_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* m_fxc;
    Prompter& m_prompter;
};

} // namespace tallowby
