#pragma once
// The output viewer: shows a TAB-separated file of any size (an extraction's
// output, or any text file) in a grid, one page of lines at a time, with the
// column captions of the output's header file. The file is indexed once;
// each page reads only its own lines.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "job/RememberedFolders.h"
#include "widgets/Services.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tallowby {

class RowSource;

// What the viewer asks of the main window.
class ViewerHost {
  public:
    virtual ~ViewerHost() = default;
    virtual void setStatusText(const QString& text) = 0;
    // Ready or busy with a load: the lamp and the commands; the viewer's own
    // child band stays available.
    virtual void setCommandState(CommandState state) = 0;
    // The lamp alone, while a page fills.
    virtual void setLamp(Lamp lamp) = 0;
    virtual FileDialogs& fileDialogs() = 0;
    virtual RememberedFolders& folders() = 0;
    virtual void saveFolders() = 0;
    // Beside the status text: share of a long indexing done (0..1, negative
    // hides) and seconds left (negative: unknown).
    virtual void showProgress(double fraction, double secondsLeft) = 0;
    // Closes an extraction's data file that is still open, so that every row
    // written so far is on disk before the viewer reads it.
    virtual void finishRunningOutput() = 0;
};

class ViewerWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxPageSize = 1000;

    ViewerWindow(ViewerHost& host, Prompter& prompter, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Loads a file and shows its first page with the page size last set; an
    // SQLite database or a PostgreSQL URI opens as openDatabase() does.
    // False when the file could not be read: the status text then says why
    // and the grid stays empty. Ignored (false) while a load or a page is
    // under way.
    bool openFile(const QString& path);
    // Opens one table of an SQLite database, or of a PostgreSQL database
    // given by URI (asking which when it holds several). False when it holds
    // none, the user chose none, or it cannot be read; the status text then
    // says why. A URI is shown with its password masked.
    bool openDatabase(const QString& path);
    // Shows rows from any source from its first row, as openFile() does for
    // text files; viewStatus becomes the status text. Ignored while a load or
    // a page is under way.
    void openRows(std::unique_ptr<RowSource> rows, const QString& viewStatus);
    // Load from file: asks for a file ("Load Text from File") and opens it,
    // remembering its folder.
    void loadFromFile();

    // "N lines in file PATH" once a file is loaded; empty before.
    QString viewStatus() const { return m_viewStatus; }

    // Column widths: "link_id", "parent_id" and "category_id" columns are
    // 1500 twips, the others share the grid's width, and the last one takes
    // what is left. The main window calls it after resizing the viewer.
    void layoutColumns();
    // Shows the page that begins at file line first (1-based).
    void showPage(std::uint64_t first);

    std::uint64_t lineCount() const { return m_lineCount; }
    std::uint64_t startRow() const { return m_startRow; }
    int pageSize() const { return m_pageSize; }
    // A load or a page fill is under way.
    bool isBusy() const { return m_busy; }

  public slots:
    void nextPage();
    void previousPage();

  private slots:
    void onStartRowEntered();
    void onPageSizeEntered();
    void onCurrentCellChanged(int row, int column);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Sizes the grid for a page, shows the page at line 1 and lays out the
    // columns: after a load and after the page size changes.
    void startFromFirstLine();
    void fillPage(std::uint64_t first);
    void setCell(int row, int column, const QString& text);
    // Lets the window system run, at most every 15 ms.
    void pumpEvents();
    void releaseRows();

    ViewerHost& m_host;
    Prompter& m_prompter;

    QLabel* m_pageSizeLabel = nullptr;
    QLineEdit* m_pageSizeEdit = nullptr;
    QFrame* m_navigationFrame = nullptr;
    QLineEdit* m_startRowEdit = nullptr;
    QLabel* m_lineCountLabel = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QTableWidget* m_grid = nullptr;
    QPlainTextEdit* m_cellText = nullptr;

    std::unique_ptr<RowSource> m_rows;
    QStringList m_captions;
    QString m_viewStatus;
    std::uint64_t m_lineCount = 0;
    std::uint64_t m_startRow = 0;
    int m_pageSize = 100;
    bool m_pageReady = false;
    bool m_busy = false;
    bool m_releaseWhenIdle = false;
    QElapsedTimer m_pumpClock;
};

} // namespace tallowby
