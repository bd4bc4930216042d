#pragma once
// The output viewer's window. It pages through output files of any size;
// until that arrives it is an empty window that the views can show.

#include <QString>
#include <QWidget>

namespace tallowby {

class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ViewerWindow(QWidget* parent = nullptr);
    // The viewer's own status text ("N lines in file PATH"), shown when the
    // viewer view is entered; empty until a file is loaded.
    QString viewStatus() const { return m_viewStatus; }

private:
    QString m_viewStatus;
};

} // namespace tallowby
