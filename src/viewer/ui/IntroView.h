#pragma once
// The introduction window: shows the introduction page.

#include <QWidget>

namespace tallowby {

class IntroView : public QWidget {
    Q_OBJECT
public:
    explicit IntroView(QWidget* parent = nullptr);
};

} // namespace tallowby
