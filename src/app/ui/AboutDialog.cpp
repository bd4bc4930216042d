/*
 * Builds the about box: a painted product picture, labels filled from the build constants, two
 * link labels and a Close button, laid out at a fixed size. Clicks on the link labels are caught
 * by the dialog's own event filter and passed to the injected LinkOpener, so a test can swap in
 * its own opener. Keys other than Esc are swallowed, and the box centres itself on its screen each
 * time it is shown.
 */
#include "app/ui/AboutDialog.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "BuildInfo.h"

namespace tallowby {

// The result of openUrl is dropped, so a link that cannot be opened does nothing.
void DesktopLinkOpener::open(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

// The three build numbers fill %1, %2 and %3 in that order: 1, 1 and 531 give "Version 1.1 (Build
// 531)".
QString AboutDialog::versionText() {
    return QStringLiteral("Version %1.%2 (Build %3)")
        .arg(build::kVersionMajor)
        .arg(build::kVersionMinor)
        .arg(build::kVersionBuild);
}

QPixmap AboutDialog::productPicture(int size) {
    // A sheet of rows and columns on a blue tile: the tables the program
    // makes. data/tallowby.svg draws the same picture for the desktop.
    QPixmap picture(size, size);
    // Transparent first, so the corners outside the rounded tile stay see-through.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn on a 64-unit grid: a size of 32 halves each coordinate, so the
    // tile from 2 to 62 lands at 1 to 31.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x3a, 0x6e, 0xc0));
    tile.setColorAt(1, QColor(0x1f, 0x3f, 0x7a));
    // Shapes are filled without an outline; the pen set further down is only for the grid lines.
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    p.setBrush(QColor(0xfa, 0xfa, 0xf5));
    p.drawRoundedRect(QRectF(12, 12, 40, 40), 3, 3);
    p.setBrush(QColor(0xf0, 0xa8, 0x30));
    p.drawRect(QRectF(12, 12, 40, 8));
    p.setPen(QPen(QColor(0x8a, 0x9a, 0xb8), 1.5));
    for (int y : {28, 36, 44})
        p.drawLine(QPointF(14, y), QPointF(50, y));
    p.drawLine(QPointF(25, 22), QPointF(25, 50));
    p.drawLine(QPointF(38, 22), QPointF(38, 50));
    return picture;
}

AboutDialog::AboutDialog(LinkOpener& links, QWidget* parent) : QDialog(parent), m_links(links) {
    const QString product = QString::fromUtf8(build::kProductName);
    setWindowTitle(QStringLiteral("About ") + product);
    QFont verdana = font();
    verdana.setFamily(QStringLiteral("Verdana"));
    verdana.setStyleHint(QFont::SansSerif);
    setFont(verdana);

    // Each label is parented to the dialog, which owns and deletes it; plain text keeps the build
    // strings from being read as rich text.
    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    m_picture = label(QStringLiteral("picture"), QString());
    m_picture->setPixmap(productPicture(64));
    m_picture->setAlignment(Qt::AlignTop);
    m_titleLabel = label(QStringLiteral("titleLabel"), product);
    QFont titleFont = verdana;
    titleFont.setBold(true);
    titleFont.setPointSizeF(verdana.pointSizeF() * 1.6);
    m_titleLabel->setFont(titleFont);
    m_versionLabel = label(QStringLiteral("versionLabel"), versionText());
    m_copyrightLabel = label(QStringLiteral("copyrightLabel"), QString::fromUtf8(build::kCopyright));
    m_contactLabel = label(QStringLiteral("contactLabel"), QStringLiteral("Contact Infromation:"));
    QFont bold = verdana;
    bold.setBold(true);
    m_contactLabel->setFont(bold);
    m_mailCaption = label(QStringLiteral("mailCaption"), QStringLiteral("E-mail:"));
    m_webCaption = label(QStringLiteral("webCaption"), QStringLiteral("WWW:"));
    m_mailLink = label(QStringLiteral("mailLink"), QString::fromUtf8(build::kContactMail));
    m_webLink = label(QStringLiteral("webLink"), QString::fromUtf8(build::kContactWeb));
    // The links are ordinary labels dressed as links; their clicks only arrive because the dialog
    // filters their events.
    for (QLabel* link : {m_mailLink, m_webLink}) {
        QFont underlined = verdana;
        underlined.setUnderline(true);
        link->setFont(underlined);
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0xcc));
        link->setPalette(palette);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    m_closeButton = new QPushButton(QStringLiteral("&Close"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    // As the default button, Close is the one Enter presses.
    m_closeButton->setDefault(true);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_versionLabel);
    texts->addWidget(m_copyrightLabel);
    texts->addSpacing(14);
    texts->addWidget(m_contactLabel);
    auto* contact = new QGridLayout;
    contact->setHorizontalSpacing(10);
    contact->addWidget(m_mailCaption, 0, 0);
    contact->addWidget(m_mailLink, 0, 1);
    contact->addWidget(m_webCaption, 1, 0);
    contact->addWidget(m_webLink, 1, 1);
    contact->setColumnStretch(1, 1);
    texts->addLayout(contact);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(m_picture, 0, Qt::AlignTop);
    body->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(18, 18, 18, 14);
    main->addLayout(body);
    main->addSpacing(12);
    main->addLayout(buttons);
    // The height comes from the layout and the width is at least 420; the user cannot resize the
    // box.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    // Esc closes; every other key that reaches the window is ignored. Keys
    // the Close button does not use come here too.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Accepting the key stops it here, without QDialog's own handling and without passing it to
    // the parent.
    event->accept();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on one of the two links opens anything; returning true consumes
    // that click, and every other event goes on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_mailLink) {
            // The mail label holds a bare address, so mailto: is put in front of it.
            m_links.open(QUrl(QStringLiteral("mailto:") + m_mailLink->text()));
            return true;
        }
        if (watched == m_webLink) {
            m_links.open(QUrl(m_webLink->text()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen.
    if (QScreen* s = screen()) {
        const QRect area = s->geometry();
        // Run after the base showEvent so the size is final: on a 1920 by 1080 screen at 0,0, a
        // 420 by 200 box moves to 750,440.
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
}

} // namespace tallowby
