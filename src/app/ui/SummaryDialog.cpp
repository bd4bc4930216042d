/*
 * Builds a fixed-width modal window for a finished run: a painted banner, one caption/value row
 * per entry from summaryRows up to kMaxRows, then the buttons. Even rows sit on a tinted frame,
 * and values use a label that elides in the middle while its tooltip keeps the full text. The
 * tenth value is coloured by run status. "View Result" closes the dialog and then hands the output
 * path to onViewResult. "Details..." exists only when repair notes are present and shows them in a
 * message box.
 */
#include "app/ui/SummaryDialog.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace tallowby {

namespace {

constexpr int kWindowWidth = 560;
// Captions get a fixed 120 px, so the values line up across rows and take the rest of the 560 px.
constexpr int kCaptionWidth = 120;

// A one-line label that shortens its text in the middle when it does not fit,
// so a long path keeps both its drive and its file name in view. text() stays
// the full value; the tooltip shows it whole.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        // Elided on every paint against the current contents width, so a narrower label shows more
        // of the middle replaced by an ellipsis.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        // TextSingleLine keeps a value that contains newlines on one line.
        style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                              shown, foregroundRole());
    }
};

// The product name on a soft gradient across the top of the window.
class Banner : public QWidget {
  public:
    explicit Banner(QWidget* parent) : QWidget(parent) { setFixedHeight(56); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A horizontal gradient, dark blue on the left to light blue on the right.
        QLinearGradient fill(rect().topLeft(), rect().topRight());
        fill.setColorAt(0, QColor(32, 64, 128));
        fill.setColorAt(1, QColor(120, 160, 215));
        painter.fillRect(rect(), fill);

        QFont title = font();
        title.setBold(true);
        title.setPixelSize(26);
        painter.setFont(title);
        painter.setPen(Qt::white);
        // Inset 16 px on both sides and centred vertically in the fixed 56 px band.
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("Tallowby"));
    }
};

} // namespace

SummaryDialog::SummaryDialog(const RunSummary& values, QWidget* parent)
    : QDialog(parent), m_output(QString::fromStdString(values.outputPath)) {
    setModal(true);
    setWindowTitle(QStringLiteral("Summary"));
    QFont verdana = font();
    verdana.setFamily(QStringLiteral("Verdana"));
    // Set on the dialog so the child labels and buttons inherit Verdana.
    setFont(verdana);

    auto* main = new QVBoxLayout(this);
    // No side or top margin, so the banner reaches the window edges; 10 px remain below the
    // buttons.
    main->setContentsMargins(0, 0, 0, 10);
    main->setSpacing(0);
    main->addWidget(new Banner(this));

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(0);
    main->addLayout(rows);

    QFont captionFont = verdana;
    captionFont.setBold(true);
    const auto texts = summaryRows(values);
    // Entries beyond kMaxRows are dropped, since m_captions and m_values have only kMaxRows slots.
    const int rowCount = static_cast<int>(std::min<std::size_t>(texts.size(), kMaxRows));
    for (int i = 0; i < rowCount; ++i) {
        // Every row sits on its own frame so the even ones can carry a band
        // that spans the whole row, caption and value alike.
        auto* band = new QFrame(this);
        // Rows 0, 2, 4 and so on get the shade; autoFillBackground is needed for the Window colour
        // to be painted at all.
        if (i % 2 == 0) {
            band->setAutoFillBackground(true);
            QPalette shade = band->palette();
            shade.setColor(QPalette::Window, QColor(232, 240, 252));
            band->setPalette(shade);
        }
        auto* line = new QHBoxLayout(band);
        line->setContentsMargins(8, 4, 8, 4);

        const QString value = QString::fromStdString(texts[std::size_t(i)].second);
        m_captions[i] = new QLabel(QString::fromStdString(texts[std::size_t(i)].first), band);
        m_captions[i]->setObjectName(QString("caption%1").arg(i));
        m_captions[i]->setFont(captionFont);
        m_captions[i]->setFixedWidth(kCaptionWidth);
        m_values[i] = new ElidedLabel(value, band);
        m_values[i]->setObjectName(QString("value%1").arg(i));
        m_values[i]->setToolTip(value);
        // Ignored: a long value takes the room left over and never widens the window.
        m_values[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(m_captions[i]);
        // Stretch factor 1 gives the value all the width the caption leaves.
        line->addWidget(m_values[i], 1);
        rows->addWidget(band);
    }

    // Index 9 is the tenth row: red text after a canceled run, blue otherwise.
    QPalette status = m_values[9]->palette();
    status.setColor(QPalette::WindowText,
                    values.status == RunStatus::Canceled ? QColor(255, 0, 0) : QColor(0, 0, 255));
    m_values[9]->setPalette(status);

    // A run that mended its dump lists where, on request.
    if (!values.repairNotes.empty()) {
        QStringList lines;
        for (const std::string& note : values.repairNotes)
            lines << QString::fromStdString(note);
        // One note per line in the message box.
        m_repairDetails = lines.join('\n');
        m_detailsButton = new QPushButton(QStringLiteral("&Details..."), this);
        m_detailsButton->setObjectName("detailsButton");
        m_detailsButton->setToolTip(QStringLiteral("Where the first repairs were made"));
        connect(m_detailsButton, &QPushButton::clicked, this, &SummaryDialog::showRepairDetails);
    }

    m_viewResultButton = new QPushButton(QStringLiteral("&View Result"), this);
    m_viewResultButton->setObjectName("viewResultButton");
    m_closeButton = new QPushButton(QStringLiteral("&Close"), this);
    m_closeButton->setObjectName("closeButton");
    connect(m_viewResultButton, &QPushButton::clicked, this, &SummaryDialog::viewResult);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    // The details button sits on the left, and the stretch pushes the other two to the right.
    if (m_detailsButton) buttons->addWidget(m_detailsButton);
    buttons->addStretch();
    buttons->addWidget(m_viewResultButton);
    buttons->addWidget(m_closeButton);
    main->addLayout(buttons);

    // The height follows the layout's hint, so it grows with the row count and with the details
    // button.
    setFixedSize(kWindowWidth, main->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centred on the primary screen's full geometry rather than its work area; with no primary
        // screen the position is left to Qt.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void SummaryDialog::showRepairDetails() {
    QMessageBox box(this);
    box.setObjectName("repairDetails");
    box.setWindowTitle(QStringLiteral("Repaired"));
    box.setText(QStringLiteral("The first repairs made in the dump:"));
    // The notes go in the informative text under the fixed heading.
    box.setInformativeText(m_repairDetails);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void SummaryDialog::viewResult() {
    // Copied first: the callback may well delete this window.
    const auto viewResult = onViewResult;
    const QString output = m_output;
    // accept() ends the modal loop with Accepted before the callback runs; the local copies keep
    // the callback from touching members of a window it may have deleted.
    accept();
    if (viewResult) viewResult(output);
}

} // namespace tallowby
