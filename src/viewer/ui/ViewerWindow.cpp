#include "viewer/ui/ViewerWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <numeric>
#include <system_error>
#include <vector>

#include "engine/NumberText.h"
#include "engine/PostgresUri.h"
#include "engine/RowOutput.h"
#include "viewer/DatabaseRows.h"
#include "viewer/PostgresRows.h"
#include "viewer/TextFileRows.h"

namespace tallowby {

namespace {

constexpr double kIdColumnTwips = 1500;
constexpr double kScrollBarRoomTwips = 255;
constexpr const char* kLoadFilter = "txt (*.txt)|*.txt|csv (*.csv)|*.csv|tab (*.tab)|*.tab|asc (*.asc)|*.asc|"
                                    "SQLite database (*.sqlite;*.db)|*.sqlite;*.db|All Files (*.*)|*.*";

QFont namedFont(const QString& family, QFont::StyleHint hint, const QFont& base) {
    QFont font = base;
    font.setFamily(family);
    font.setStyleHint(hint);
    return font;
}

// Sets a flag for the length of a scope.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& m_flag;
};

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Grid redrawing is off while cells and columns change.
class NoRedraw {
  public:
    explicit NoRedraw(QWidget* widget) : m_widget(widget) { m_widget->setUpdatesEnabled(false); }
    ~NoRedraw() { m_widget->setUpdatesEnabled(true); }
    NoRedraw(const NoRedraw&) = delete;
    NoRedraw& operator=(const NoRedraw&) = delete;

  private:
    QWidget* m_widget;
};

QStringList toStringList(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& t : texts)
        list << QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    return list;
}

// Lays its widgets out in rows as wide as the layout, starting a new row
// where the next widget does not fit, so that however narrow the window no
// widget is drawn over another. The widgets of a group share a row as long
// as a row can hold the whole group; a widget wider than a row gets the
// row's width if it can shrink that far. On each row the left widgets pack
// from the left edge and the right ones from the right edge.
class WrapLayout : public QLayout {
  public:
    enum class Side { Left, Right };

    explicit WrapLayout(QWidget* parent = nullptr) : QLayout(parent) {}
    ~WrapLayout() override {
        for (const Entry& e : m_entries)
            delete e.item;
    }
    WrapLayout(const WrapLayout&) = delete;
    WrapLayout& operator=(const WrapLayout&) = delete;

    // gap: the room before the widget when another one precedes it on its row.
    void add(QWidget* widget, Side side, bool startsGroup, int gap) {
        addChildWidget(widget);
        m_entries.push_back({new QWidgetItem(widget), side, startsGroup, gap});
        invalidate();
    }
    void setRowGap(int gap) { m_rowGap = gap; }

    void addItem(QLayoutItem* item) override {
        m_entries.push_back({item, Side::Left, true, 0});
        invalidate();
    }
    int count() const override { return static_cast<int>(m_entries.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? m_entries[static_cast<std::size_t>(index)].item : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = m_entries[static_cast<std::size_t>(index)].item;
        m_entries.erase(m_entries.begin() + index);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width != m_cachedWidth) {
            m_cachedHeight = arrange(QRect(0, 0, width, 0), false);
            m_cachedWidth = width;
        }
        return m_cachedHeight;
    }
    // Everything on one row.
    QSize sizeHint() const override {
        int width = 0, height = 0;
        bool first = true;
        for (const Entry& e : m_entries) {
            if (e.item->isEmpty()) continue;
            const QSize hint = e.item->sizeHint();
            width += hint.width() + (first ? 0 : e.gap);
            height = std::max(height, hint.height());
            first = false;
        }
        const QMargins m = contentsMargins();
        return {width + m.left() + m.right(), height + m.top() + m.bottom()};
    }
    // One widget a row.
    QSize minimumSize() const override {
        int width = 0;
        for (const Entry& e : m_entries)
            if (!e.item->isEmpty()) width = std::max(width, e.item->minimumSize().width());
        const QMargins m = contentsMargins();
        width += m.left() + m.right();
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    void invalidate() override {
        m_cachedWidth = -1;
        QLayout::invalidate();
    }

  private:
    struct Entry {
        QLayoutItem* item;
        Side side;
        bool startsGroup;
        int gap;
    };
    struct Placed {
        const Entry* entry;
        int width;
    };

    static int heightAt(const QLayoutItem* item, int width) {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }

    // Breaks the widgets into rows for the rectangle's width; places them
    // when apply is set. Returns the height the rows take.
    int arrange(const QRect& rect, bool apply) const {
        const QRect area = rect.marginsRemoved(contentsMargins());
        const int room = std::max(area.width(), 0);

        std::vector<std::vector<const Entry*>> groups;
        for (const Entry& e : m_entries) {
            if (e.item->isEmpty()) continue;
            if (e.startsGroup || groups.empty()) groups.emplace_back();
            groups.back().push_back(&e);
        }
        std::vector<std::vector<Placed>> rows(1);
        int used = 0;
        auto place = [&](const Entry* e, int width) {
            if (!rows.back().empty() && used + e->gap + width > room) {
                rows.emplace_back();
                used = 0;
            }
            used += (rows.back().empty() ? 0 : e->gap) + width;
            rows.back().push_back({e, width});
        };
        for (const auto& group : groups) {
            int width = 0;
            for (const Entry* e : group)
                width += e->item->sizeHint().width() + (e == group.front() ? 0 : e->gap);
            const int before = rows.back().empty() ? 0 : group.front()->gap;
            if (used + before + width > room && width <= room && !rows.back().empty()) {
                rows.emplace_back();
                used = 0;
            }
            for (const Entry* e : group) {
                const int hint = e->item->sizeHint().width();
                place(e,
                      width <= room ? hint : std::min(hint, std::max(e->item->minimumSize().width(), room)));
            }
        }

        int y = area.top();
        for (const auto& row : rows) {
            if (row.empty()) continue;
            int height = 0;
            for (const Placed& p : row)
                height = std::max(height, heightAt(p.entry->item, p.width));
            if (apply) {
                int left = area.left(), right = 0;
                bool firstLeft = true, firstRight = true;
                for (const Placed& p : row) {
                    if (p.entry->side != Side::Right) continue;
                    right += (firstRight ? 0 : p.entry->gap) + p.width;
                    firstRight = false;
                }
                auto put = [&](const Placed& p, int x) {
                    const int h = std::min(heightAt(p.entry->item, p.width), height);
                    p.entry->item->setGeometry(QRect(x, y + (height - h) / 2, p.width, h));
                };
                for (const Placed& p : row) {
                    if (p.entry->side == Side::Right) continue;
                    if (!firstLeft) left += p.entry->gap;
                    put(p, left);
                    left += p.width;
                    firstLeft = false;
                }
                // Right widgets keep clear of the left ones on their row.
                int x = std::max(area.left() + room - right, firstLeft ? area.left() : left);
                firstRight = true;
                for (const Placed& p : row) {
                    if (p.entry->side != Side::Right) continue;
                    if (!firstRight) x += p.entry->gap;
                    put(p, x);
                    x += p.width;
                    firstRight = false;
                }
            }
            y += height + m_rowGap;
        }
        if (y > area.top()) y -= m_rowGap;
        const QMargins m = contentsMargins();
        return y - area.top() + m.top() + m.bottom();
    }

    std::vector<Entry> m_entries;
    int m_rowGap = 2;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};

bool isIdCaption(const QString& caption) {
    return caption == QLatin1String("link_id") || caption == QLatin1String("parent_id") ||
           caption == QLatin1String("category_id");
}

} // namespace

ViewerWindow::ViewerWindow(ViewerHost& host, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_host(host), m_prompter(prompter) {
    setWindowTitle(QStringLiteral("View"));
    const QFont verdana = namedFont(QStringLiteral("Verdana"), QFont::SansSerif, font());
    const QFont fixedsys = namedFont(QStringLiteral("Fixedsys"), QFont::Monospace, font());
    const QFont arial = namedFont(QStringLiteral("Arial"), QFont::SansSerif, font());
    setFont(verdana);

    m_pageSizeLabel = new QLabel(QStringLiteral("Max Row: "), this);
    m_pageSizeLabel->setObjectName(QStringLiteral("pageSizeLabel"));
    m_pageSizeEdit = new QLineEdit(QStringLiteral("100"), this);
    m_pageSizeEdit->setObjectName(QStringLiteral("pageSizeEdit"));
    m_pageSizeEdit->setFixedWidth(m_pageSizeEdit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) +
                                  12);

    m_navigationFrame = new QFrame(this);
    m_navigationFrame->setObjectName(QStringLiteral("navigationFrame"));
    m_startRowEdit = new QLineEdit(QStringLiteral("0"), m_navigationFrame);
    m_startRowEdit->setObjectName(QStringLiteral("startRowEdit"));
    m_startRowEdit->setAlignment(Qt::AlignRight);
    m_startRowEdit->setFixedWidth(
        m_startRowEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000000000")) + 12);
    m_lineCountLabel = new QLabel(QStringLiteral("of 0 "), m_navigationFrame);
    m_lineCountLabel->setObjectName(QStringLiteral("lineCountLabel"));
    m_previousButton = new QPushButton(QStringLiteral("<"), m_navigationFrame);
    m_previousButton->setObjectName(QStringLiteral("previousButton"));
    m_nextButton = new QPushButton(QStringLiteral(">"), m_navigationFrame);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    for (QPushButton* b : {m_previousButton, m_nextButton}) {
        b->setFont(fixedsys);
        b->setAutoDefault(false);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("<")) + 24);
    }
    // When the viewer is narrow the controls wrap onto further rows instead
    // of being drawn over each other: the buttons under the start row, the
    // page size above them all.
    using Side = WrapLayout::Side;
    auto* navigation = new WrapLayout(m_navigationFrame);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->add(m_startRowEdit, Side::Right, true, 0);
    navigation->add(m_lineCountLabel, Side::Right, false, 0);
    navigation->add(m_previousButton, Side::Right, true, 4);
    navigation->add(m_nextButton, Side::Right, false, 0);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_cellText = new QPlainTextEdit(this);
    m_cellText->setObjectName(QStringLiteral("cellText"));
    m_cellText->setFont(arial);
    m_cellText->setReadOnly(true);
    m_cellText->setFixedHeight(m_cellText->fontMetrics().lineSpacing() * 3 + 12);

    // The navigation frame keeps to the right edge, the grid spans the
    // width, the cell's text runs along the bottom.
    auto* top = new WrapLayout;
    top->setContentsMargins(4, 0, 0, 0);
    top->add(m_pageSizeLabel, Side::Left, true, 0);
    top->add(m_pageSizeEdit, Side::Left, false, 4);
    top->add(m_navigationFrame, Side::Right, true, 12);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 2, 0, 0);
    main->setSpacing(2);
    main->addLayout(top);
    main->addWidget(m_grid, 1);
    main->addWidget(m_cellText);

    connect(m_nextButton, &QPushButton::clicked, this, &ViewerWindow::nextPage);
    connect(m_previousButton, &QPushButton::clicked, this, &ViewerWindow::previousPage);
    connect(m_startRowEdit, &QLineEdit::returnPressed, this, &ViewerWindow::onStartRowEntered);
    connect(m_pageSizeEdit, &QLineEdit::returnPressed, this, &ViewerWindow::onPageSizeEntered);
    connect(m_grid, &QTableWidget::currentCellChanged, this, &ViewerWindow::onCurrentCellChanged);
    m_pumpClock.start();
}

ViewerWindow::~ViewerWindow() = default;

// ---- loading ---------------------------------------------------------------------------

void ViewerWindow::loadFromFile() {
    if (m_busy) return;
    FileDialogRequest request;
    request.title = QStringLiteral("Load Text from File");
    request.initialFolder = QString::fromStdString(m_host.folders().viewerFolder);
    request.filter = QString::fromLatin1(kLoadFilter);
    request.options = FileDialogOption::MustExist;
    const std::optional<FileChoice> choice = m_host.fileDialogs().open(request);
    if (!choice || choice->path.isEmpty()) return;
    if (!QFileInfo(choice->path).isFile()) {
        m_prompter.message(QStringLiteral("File not found"));
        return;
    }
    m_host.folders().viewerFolder =
        folderOfChoice(choice->path.toStdString(), choice->fileTitle.toStdString());
    m_host.saveFolders();
    openFile(choice->path);
}

bool ViewerWindow::openFile(const QString& path) {
    if (m_busy) return false;
    if (isDatabaseOutput(QFile::encodeName(path).toStdString())) return openDatabase(path);
    WaitCursor waitCursor; // until the first page is on screen
    auto rows = std::make_unique<TextFileRows>();
    QString status;
    bool opened = false;
    {
        FlagScope busy(m_busy);
        try {
            m_host.finishRunningOutput();
        } catch (const std::exception&) {
            // What is on disk is shown.
        }
        m_host.setCommandState(CommandState::ViewerBusy);
        m_host.setStatusText(QStringLiteral("Scanning file..."));

        // The previous file is let go before the next one is indexed.
        m_rows.reset();
        QElapsedTimer scanClock;
        scanClock.start();
        bool progressShown = false;
        rows->index().setProgress(
            [this, &scanClock, &progressShown](std::uint64_t scanned, std::uint64_t length) {
                const double elapsed = static_cast<double>(scanClock.elapsed()) / 1000.0;
                // A short scan shows no bar at all rather than a flash of one.
                if (elapsed >= 0.2 && length > 0) {
                    const double fraction = static_cast<double>(scanned) / static_cast<double>(length);
                    const double left = fraction > 0 ? elapsed * (1 - fraction) / fraction : -1;
                    m_host.showProgress(fraction, elapsed >= 1 ? left : -1);
                    progressShown = true;
                }
                QCoreApplication::processEvents();
            });
        // A file that cannot be read leaves the captions, if any, and no
        // rows; the status line says why.
        try {
            rows->open(QFile::encodeName(path).toStdString());
            status = QStringLiteral("%1 lines in file %2").arg(QString::number(rows->rowCount()), path);
            opened = true;
        } catch (const std::system_error& e) {
            status =
                QStringLiteral("Cannot read %1: %2").arg(path, QString::fromStdString(e.code().message()));
        } catch (const std::exception& e) {
            status = QStringLiteral("Cannot read %1: %2").arg(path, QString::fromUtf8(e.what()));
        }
        rows->index().setProgress(nullptr);
        if (progressShown) m_host.showProgress(-1, -1);
    }
    openRows(std::move(rows), status);
    return opened;
}

bool ViewerWindow::openDatabase(const QString& path) {
    const std::string target = QFile::encodeName(path).toStdString();
    const bool postgres = outputKind(target) == OutputKind::Postgres;
    // A password typed into a URI is never shown.
    const QString shown = postgres ? QString::fromStdString(maskedUri(target)) : path;
    try {
        m_host.finishRunningOutput();
    } catch (const std::exception&) {
        // What is committed is shown.
    }
    std::unique_ptr<RowSource> rows;
    QString table;
    try {
        std::vector<std::string> tables;
        {
            WaitCursor waitCursor; // a server may be slow to answer
            tables = postgres ? postgresTables(target) : databaseTables(target);
        }
        if (tables.empty()) {
            m_viewStatus = QStringLiteral("No table in %1").arg(shown);
            m_host.setStatusText(m_viewStatus);
            return false;
        }
        std::size_t chosen = 0;
        if (tables.size() > 1) {
            QStringList names;
            for (const std::string& t : tables)
                names << QString::fromStdString(t);
            std::optional<int> pick =
                m_prompter.choose(QStringLiteral("Open Table"),
                                  QStringLiteral("%1 holds several tables. Which one?").arg(shown), names);
            if (!pick || *pick < 0 || *pick >= names.size()) return false;
            chosen = static_cast<std::size_t>(*pick);
        }
        table = QString::fromStdString(tables[chosen]);
        WaitCursor waitCursor; // counting the rows reads the whole table
        if (postgres)
            rows = std::make_unique<PostgresRows>(target, tables[chosen]);
        else
            rows = std::make_unique<DatabaseRows>(target, tables[chosen]);
    } catch (const std::exception& e) {
        // As for a text file: the grid goes empty and the status line says why.
        m_viewStatus = QString::fromUtf8(e.what());
        m_host.setStatusText(m_viewStatus);
        return false;
    }
    const QString status =
        QStringLiteral("%1 rows in table %2 of %3").arg(QString::number(rows->rowCount()), table, shown);
    openRows(std::move(rows), status);
    return true;
}

void ViewerWindow::openRows(std::unique_ptr<RowSource> rows, const QString& viewStatus) {
    if (m_busy || !rows) return;
    {
        FlagScope busy(m_busy);
        m_rows = std::move(rows);
        m_lineCount = m_rows->rowCount();
        m_captions = toStringList(m_rows->captions());
        m_grid->setColumnCount(static_cast<int>(m_captions.size()));
        m_viewStatus = viewStatus;
        m_host.setStatusText(m_viewStatus);
        m_pageSizeEdit->setText(QString::number(m_pageSize));
        // The previous file's cell is no cell of this one.
        m_cellText->clear();
    }
    startFromFirstLine();
}

void ViewerWindow::releaseRows() {
    m_releaseWhenIdle = false;
    m_rows.reset();
}

// ---- pages -----------------------------------------------------------------------------

void ViewerWindow::startFromFirstLine() {
    if (m_busy) return;
    {
        FlagScope busy(m_busy);
        NoRedraw noRedraw(m_grid);
        m_grid->clearContents();
        m_grid->setRowCount(m_pageSize);
        m_startRow = 1;
        fillPage(1);
    }
    m_host.setCommandState(CommandState::Ready);
    layoutColumns();
    if (m_releaseWhenIdle) releaseRows();
}

void ViewerWindow::showPage(std::uint64_t first) {
    if (m_busy) return;
    {
        FlagScope busy(m_busy);
        m_startRow = first;
        fillPage(first);
    }
    if (m_releaseWhenIdle) releaseRows();
}

void ViewerWindow::fillPage(std::uint64_t first) {
    m_pageReady = false;
    {
        NoRedraw noRedraw(m_grid);
        m_host.setLamp(Lamp::Busy);
        // Captions are written anew with every page.
        m_grid->setHorizontalHeaderLabels(m_captions);
        const int columns = m_grid->columnCount();
        for (int r = 0; r < m_pageSize; ++r) {
            const std::uint64_t line = first + static_cast<std::uint64_t>(r);
            std::vector<std::string> fields;
            try {
                if (m_rows && line >= first) fields = m_rows->fields(line);
            } catch (const std::exception&) {
                // A line that cannot be read stays blank.
            }
            // Fields beyond the columns are dropped; missing ones stay blank.
            for (int c = 0; c < columns; ++c) {
                const std::size_t i = static_cast<std::size_t>(c);
                setCell(r, c,
                        i < fields.size()
                            ? QString::fromUtf8(fields[i].data(), static_cast<qsizetype>(fields[i].size()))
                            : QString());
            }
            pumpEvents();
        }
        m_host.setLamp(Lamp::Ready);
    }
    m_pageReady = true;
    m_lineCountLabel->setText(QStringLiteral(" of %1 ").arg(m_lineCount));
    m_startRowEdit->setText(QString::number(m_startRow));
}

void ViewerWindow::setCell(int row, int column, const QString& text) {
    // Cells keep their items from page to page; only the text changes.
    if (QTableWidgetItem* item = m_grid->item(row, column)) {
        if (item->text() != text) item->setText(text);
    } else if (!text.isEmpty()) {
        m_grid->setItem(row, column, new QTableWidgetItem(text));
    }
}

void ViewerWindow::pumpEvents() {
    if (m_pumpClock.elapsed() < 15) return;
    m_pumpClock.restart();
    QCoreApplication::processEvents();
}

// ---- navigation ------------------------------------------------------------------------
// A button or Enter while a page fills or a file loads is ignored: the page
// under way finishes whole.

void ViewerWindow::nextPage() {
    if (m_busy) return;
    const std::uint64_t next = m_startRow + static_cast<std::uint64_t>(m_pageSize);
    if (next <= m_lineCount) showPage(next);
}

void ViewerWindow::previousPage() {
    if (m_busy) return;
    // With less than a page before the start row nothing happens: no move to line 1.
    if (m_startRow > static_cast<std::uint64_t>(m_pageSize))
        showPage(m_startRow - static_cast<std::uint64_t>(m_pageSize));
}

void ViewerWindow::onStartRowEntered() {
    if (m_busy) return;
    const double value = parseLeadingNumber(m_startRowEdit->text().toStdString());
    // Only a whole line number inside the file moves; anything else leaves
    // the box as typed.
    if (value != std::floor(value) || value < 1 || value > static_cast<double>(m_lineCount)) return;
    showPage(static_cast<std::uint64_t>(value));
}

void ViewerWindow::onPageSizeEntered() {
    if (m_busy) return;
    // A fraction counts by its whole part; text without a number reads 0.
    const double value = std::floor(parseLeadingNumber(m_pageSizeEdit->text().toStdString()));
    int size = 1;
    if (value >= 1) {
        size = value > kMaxPageSize ? kMaxPageSize : static_cast<int>(value);
        if (m_lineCount > 0 && static_cast<std::uint64_t>(size) > m_lineCount)
            size = static_cast<int>(m_lineCount);
    }
    m_pageSizeEdit->setText(QString::number(size));
    m_pageSize = size;
    startFromFirstLine();
}

void ViewerWindow::onCurrentCellChanged(int row, int column) {
    if (!m_pageReady || row < 0 || column < 0) return;
    const QTableWidgetItem* item = m_grid->item(row, column);
    if (item && !item->text().isEmpty()) m_cellText->setPlainText(item->text());
}

// ---- layout ------------------------------------------------------------------------------

void ViewerWindow::layoutColumns() {
    const int columns = m_grid->columnCount();
    if (columns == 0) return;
    // Place the children for the window's size now, even while it is hidden.
    if (layout()) layout()->setGeometry(rect());

    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    auto toPixels = [dpi](double twips) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); };
    const double gridTwips = std::nearbyint(m_grid->width() * 1440.0 / dpi);

    // Twips, rounded half to even like the rest of the layout.
    std::vector<int> pixels(static_cast<std::size_t>(columns));
    double otherTwips = 0;
    for (int c = 0; c < columns - 1; ++c) {
        const double twips =
            isIdCaption(m_captions.value(c)) ? kIdColumnTwips : std::nearbyint(gridTwips / columns);
        otherTwips += twips;
        pixels[static_cast<std::size_t>(c)] = toPixels(twips);
    }
    const double lastTwips = std::nearbyint(gridTwips - otherTwips - kScrollBarRoomTwips);

    // The last column ends inside the grid, clear of its frame and of a
    // vertical scroll bar however wide the style draws it. When the fixed
    // columns leave it no room it keeps the width of an id column and the
    // grid scrolls sideways.
    const int frame = 2 * m_grid->frameWidth();
    const int scrollBar = std::max(toPixels(kScrollBarRoomTwips) - frame,
                                   style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid));
    const int room =
        m_grid->width() - frame - scrollBar - std::accumulate(pixels.begin(), pixels.end() - 1, 0);
    int lastPixels = toPixels(lastTwips);
    if (lastTwips <= 0 || room < 1)
        lastPixels = toPixels(kIdColumnTwips);
    else
        lastPixels = std::min(lastPixels, room);
    pixels.back() = lastPixels;

    NoRedraw noRedraw(m_grid);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnWidth(c, pixels[static_cast<std::size_t>(c)]);

    // The selection ends in column 0 again, and the grid shows its first column.
    const int row = m_grid->currentRow(), column = m_grid->currentColumn();
    if (row >= 0 && column >= 0) {
        m_grid->clearSelection();
        m_grid->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, column), true);
    }
    m_grid->horizontalScrollBar()->setValue(0);
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Columns laid out while the window was hidden used its hidden size.
    layoutColumns();
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // Closing lets go of the file; a load or page under way finishes first.
    if (m_busy)
        m_releaseWhenIdle = true;
    else
        releaseRows();
    QWidget::closeEvent(event);
}

} // namespace tallowby
