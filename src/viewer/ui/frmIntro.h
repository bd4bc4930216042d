#pragma once
// The introduction window: shows the introduction page.

#include <QWidget>

namespace tallowby {

class frmIntro : public QWidget {
    Q_OBJECT
public:
    explicit frmIntro(QWidget* parent = nullptr);
};

} // namespace tallowby
