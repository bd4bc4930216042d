#pragma once
// The run summary: ten rows describing the run that has just ended, with
// "View Result" to open its output and "Close".

#include <QDialog>
#include <functional>

#include "job/RunSummary.h"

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

    // The ten rows, and an eleventh ("Repaired") after a run that mended its dump.
    static constexpr int kMaxRows = 11;

  public slots:
    void viewResult();
    void showRepairDetails();

  private:
    QString m_output;
    QLabel* m_captions[kMaxRows] = {};
    QLabel* m_values[kMaxRows] = {};
    QPushButton* m_detailsButton = nullptr;
    QString m_repairDetails;
    QPushButton* m_viewResultButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

} // namespace tallowby
