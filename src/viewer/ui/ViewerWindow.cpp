#include "ViewerWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tallowby {

ViewerWindow::ViewerWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle("View");
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel("No file loaded.", this);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
}

} // namespace tallowby
