#pragma once
// The output viewer's window. It pages through output files of any size;
// until that arrives it is an empty window that the views can show.

#include <QString>
#include <QWidget>

namespace tallowby {

class frmView : public QWidget {
    Q_OBJECT
public:
    explicit frmView(QWidget* parent = nullptr);
    // The viewer's own status text, shown when the viewer view is entered.
    QString statView;
};

} // namespace tallowby
