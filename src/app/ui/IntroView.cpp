#include "app/ui/IntroView.h"

#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/ui/AboutDialog.h"

// The page is a resource of this library; a static library's resources are
// registered by name.
static void registerIntroductionPage() {
    Q_INIT_RESOURCE(intro);
}

namespace tallowby {

QUrl IntroView::pageUrl() {
    return QUrl(QStringLiteral("qrc:/introduction/intro.html"));
}

IntroView::IntroView(LinkOpener& links, QWidget* parent) : QWidget(parent), m_links(&links) {
    registerIntroductionPage();
    setWindowTitle(QStringLiteral("Introduction"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("introBrowser"));
    // The browser follows no link itself: every activated link comes here.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &IntroView::onAnchorClicked);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setSource(pageUrl());
}

IntroView::~IntroView() = default;

void IntroView::onAnchorClicked(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        m_links->open(url);
        return;
    }
    // The browser hands over "#name" resolved against the page; a link
    // written as the bare "#name" may also come as it stands.
    if (!url.hasFragment() || url.fragment().isEmpty()) return;
    const QUrl page = url.adjusted(QUrl::RemoveFragment);
    if (page.isEmpty() || page == m_browser->source().adjusted(QUrl::RemoveFragment))
        m_browser->scrollToAnchor(url.fragment());
}

} // namespace tallowby
