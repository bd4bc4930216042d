#pragma once
// The run summary: ten rows describing the run that has just ended, with
// "View Result" to open its output and "Close".

#include <QDialog>
#include <functional>

#include "Summary.h"

class QLabel;
class QPushButton;

namespace tallowby {

class frmSummary : public QDialog {
    Q_OBJECT
public:
    explicit frmSummary(const RunSummary& values, QWidget* parent = nullptr);

    QLabel* lbl[10] = {};  // captions
    QLabel* lblR[10] = {}; // values
    QPushButton* cmdShow = nullptr;
    QPushButton* cmdClose = nullptr;

    // What "View Result" does once the window has closed: the main window
    // remembers the output's folder, loads the output into the viewer and
    // brings the viewer forward. Receives SumOutput.
    std::function<void(const QString& output)> onViewResult;

public slots:
    void cmdShow_Click();
    void cmdClose_Click();

private:
    QString m_output;
};

} // namespace tallowby
