#pragma once
// The introduction window: the program's introduction page, built into the
// program, in a browser that reads nothing from the network and never
// leaves the page: links to its own sections scroll to them, links to the
// web or to mail go to the desktop's browser or mail program.

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace tallowby {

class LinkOpener;

class IntroView : public QWidget {
    Q_OBJECT
  public:
    // Web and mail links go to links, which must outlive the window.
    explicit IntroView(LinkOpener& links, QWidget* parent = nullptr);
    ~IntroView() override;

    // Where the page lives inside the program.
    static QUrl pageUrl();

  private slots:
    void onAnchorClicked(const QUrl& url);

  private:
    LinkOpener* m_links = nullptr;
    QTextBrowser* m_browser = nullptr;
};

} // namespace tallowby
