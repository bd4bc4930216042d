#pragma once
// The run summary: ten rows describing the run that has just ended, with
// "View Result" to open its output and "Close".

#include <QDialog>
#include <functional>

#include "RunSummary.h"

class QLabel;
class QPushButton;

namespace tallowby {

class SummaryDialog : public QDialog {
    Q_OBJECT
public:
    explicit SummaryDialog(const RunSummary& values, QWidget* parent = nullptr);

    // What "View Result" does once the window has closed: the main window
    // remembers the output's folder, loads the output into the viewer and
    // brings the viewer forward. Receives the output path.
    std::function<void(const QString& output)> onViewResult;

public slots:
    void viewResult();

private:
    QString m_output;
    QLabel* m_captions[10] = {};
    QLabel* m_values[10] = {};
    QPushButton* m_viewResultButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

} // namespace tallowby
