#pragma once
// The about box: the program's title, version and copyright, and the
// maker's mail and web addresses as links.

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace tallowby {

// Opens a link (mail or web) with the desktop's own program for it.
class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // A link that cannot be opened is ignored.
    virtual void open(const QUrl& url) = 0;
};

class DesktopLinkOpener final : public LinkOpener {
  public:
    void open(const QUrl& url) override;
};

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(LinkOpener& links, QWidget* parent = nullptr);

    // "Version 1.1 (Build 531)".
    static QString versionText();
    // The product picture, also the program's icon.
    static QPixmap productPicture(int size);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    LinkOpener& m_links;
    QLabel* m_picture = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_copyrightLabel = nullptr;
    QLabel* m_contactLabel = nullptr;
    QLabel* m_mailCaption = nullptr;
    QLabel* m_webCaption = nullptr;
    QLabel* m_mailLink = nullptr;
    QLabel* m_webLink = nullptr;
    QPushButton* m_closeButton = nullptr;
};

} // namespace tallowby
