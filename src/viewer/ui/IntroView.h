#pragma once
// The introduction window: the program's introduction page, built into the
// program, in a browser that reads nothing from the network and follows
// only the page's own anchors.

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace tallowby {

class IntroView : public QWidget {
    Q_OBJECT
  public:
    explicit IntroView(QWidget* parent = nullptr);

    // Where the page lives inside the program.
    static QUrl pageUrl();

  private slots:
    void onAnchorClicked(const QUrl& url);

  private:
    QTextBrowser* m_browser = nullptr;
};

} // namespace tallowby
