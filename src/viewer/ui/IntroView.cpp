#include "IntroView.h"

#include <QTextBrowser>
#include <QVBoxLayout>

// The page is a resource of this library; a static library's resources are
// registered by name.
static void registerIntroductionPage() {
    Q_INIT_RESOURCE(intro);
}

namespace tallowby {

QUrl IntroView::pageUrl() {
    return QUrl(QStringLiteral("qrc:/introduction/intro.html"));
}

IntroView::IntroView(QWidget* parent) : QWidget(parent) {
    registerIntroductionPage();
    setWindowTitle(QStringLiteral("Introduction"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("introBrowser"));
    // Links are followed here, and only to places on the page itself.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &IntroView::onAnchorClicked);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setSource(pageUrl());
}

void IntroView::onAnchorClicked(const QUrl& url) {
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment())
        m_browser->scrollToAnchor(url.fragment());
}

} // namespace tallowby
