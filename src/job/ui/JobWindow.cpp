#include "job/ui/JobWindow.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "engine/PostgresUri.h"
#include "job/ProjectFile.h"
#include "job/RelaunchLine.h"
#include "job/ui/FieldDialog.h"
#include "widgets/CommandBar.h"

namespace tallowby {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string s(const QString& q) {
    return q.toStdString();
}

// The field grid's designed margin for its scroll bar: 300 twips at 96 dpi.
constexpr int kGridMarginPx = 20;

// The filter's caption for each file type, with the same access key.
constexpr const char* kRootCaption = "S&et a root";
constexpr const char* kFilterCaption = "Category Path Filt&er";

// The field tools, by their IDs in the band.
enum FieldTool { DefaultTool, AddTool, EditTool, DeleteTool, UpTool, DownTool };
} // namespace

JobWindow::JobWindow(JobWindowHost& host, Prompter& prompter, ProcessControl& process, Clock& clock,
                     QWidget* parent)
    : QWidget(parent), m_host(host), m_prompter(prompter), m_process(process), m_clock(clock),
      m_runner([&clock] { return clock.seconds(); }) {
    setWindowTitle("Parse");
    setAcceptDrops(true);

    m_inputsFrame = new QFrame(this);
    m_inputsFrame->setObjectName("inputsFrame");
    auto* grid = new QGridLayout(m_inputsFrame);

    auto* kindLabel = new QLabel("File t&ype", m_inputsFrame);
    m_kindList = new QListWidget(m_inputsFrame);
    m_kindList->setObjectName("kindList");
    // The rows are the kinds' stored numbers.
    m_kindList->addItem(q(fileTypeText(DumpKind::Structure)));
    m_kindList->addItem(q(fileTypeText(DumpKind::Content)));
    // The list is a single stop on the way through the window; with the
    // selection already on one item, only its frame tells that it has the
    // focus. The frame keeps its thickness, so the two items always fit.
    m_kindList->setStyleSheet("QListWidget { border: 1px solid palette(mid); padding: 1px; }"
                              "QListWidget:focus { border: 2px solid palette(highlight); padding: 0px; }");
    m_kindList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_kindList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_kindList->setFixedHeight(m_kindList->sizeHintForRow(0) * 2 + 2 * 2 + 2);
    kindLabel->setBuddy(m_kindList);

    auto* dumpLabel = new QLabel("&RDF file", m_inputsFrame);
    m_dumpEdit = new QLineEdit(m_inputsFrame);
    m_dumpEdit->setObjectName("dumpEdit");
    m_browseDumpButton = new QPushButton("...", m_inputsFrame);
    m_browseDumpButton->setObjectName("browseDumpButton");
    m_browseDumpButton->setToolTip("Choose the dump to read");
    m_browseDumpButton->setFixedWidth(32);
    dumpLabel->setBuddy(m_dumpEdit);

    auto* outputLabel = new QLabel("&Output file", m_inputsFrame);
    m_outputEdit = new QLineEdit(m_inputsFrame);
    m_outputEdit->setObjectName("outputEdit");
    m_browseOutputButton = new QPushButton("...", m_inputsFrame);
    m_browseOutputButton->setObjectName("browseOutputButton");
    m_browseOutputButton->setToolTip("Choose the output file");
    m_browseOutputButton->setFixedWidth(32);
    outputLabel->setBuddy(m_outputEdit);

    m_filterLabel = new QLabel(m_inputsFrame);
    m_filterLabel->setObjectName("filterLabel");
    // The caption changes with the file type; the column of boxes beside it
    // must not move, so the label is as wide as the wider of its texts.
    int filterLabelWidth = 0;
    for (const char* caption : {kRootCaption, kFilterCaption}) {
        m_filterLabel->setText(caption);
        filterLabelWidth = std::max(filterLabelWidth, m_filterLabel->sizeHint().width());
    }
    m_filterLabel->setMinimumWidth(filterLabelWidth);
    m_filterEdit = new QLineEdit(m_inputsFrame);
    m_filterEdit->setObjectName("filterEdit");
    m_filterLabel->setBuddy(m_filterEdit);

    auto* splitLabel = new QLabel("Sp&lit every (rows)", m_inputsFrame);
    m_splitEdit = new QLineEdit(m_inputsFrame);
    m_splitEdit->setObjectName("splitEdit");
    m_splitEdit->setPlaceholderText("one file");
    splitLabel->setBuddy(m_splitEdit);

    m_repairCheck = new QCheckBox("Repair &invalid characters", m_inputsFrame);
    m_repairCheck->setObjectName("repairCheck");
    m_repairCheck->setToolTip(
        "Read bytes that are not UTF-8 as Windows-1252, drop characters XML forbids and "
        "escape a bare \"&\", and say what was mended");

    auto* fieldsLabel = new QLabel("Arrange output data fields", m_inputsFrame);
    m_fieldCommands = new CommandBar(this);
    m_fieldCommands->setObjectName("fieldCommands");
    CommandBand* band = m_fieldCommands->addBand("fxField", "fxField", CommandBand::Kind::ToolBar);
    // The tools are in no menu, so they keep access keys where a letter is
    // free of the window's and the main window's others (D, E, U and W are;
    // Default, Edit and Delete have none left).
    band->setKeepsAccessKeys(true);
    const char* keys[] = {"Default", "Add", "Edit", "Delete", "Up", "Down"};
    const char* captions[] = {"Default", "A&dd", "Edit", "Delete", "&Up", "Do&wn"};
    for (int id = DefaultTool; id <= DownTool; ++id)
        m_fieldCommands->addTool(band, keys[id], captions[id], id);
    QToolBar* fieldTools = m_fieldCommands->createToolBar("fxField", m_inputsFrame);

    m_fieldGrid = new QTableWidget(0, 2, m_inputsFrame);
    m_fieldGrid->setObjectName("fieldGrid");
    m_fieldGrid->setHorizontalHeaderLabels({"Field", "Default value"});
    m_fieldGrid->verticalHeader()->setVisible(false);
    m_fieldGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fieldGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fieldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fieldGrid->setMinimumHeight(90);
    // Tab passes the grid as one stop; the arrow keys move within it.
    m_fieldGrid->setTabKeyNavigation(false);

    m_parseButton = new QPushButton("&PARSE", m_inputsFrame);
    m_parseButton->setObjectName("parseButton");

    grid->addWidget(kindLabel, 0, 0);
    grid->addWidget(m_kindList, 0, 1, 1, 2);
    grid->addWidget(dumpLabel, 1, 0);
    grid->addWidget(m_dumpEdit, 1, 1);
    grid->addWidget(m_browseDumpButton, 1, 2);
    grid->addWidget(outputLabel, 2, 0);
    grid->addWidget(m_outputEdit, 2, 1);
    grid->addWidget(m_browseOutputButton, 2, 2);
    grid->addWidget(m_filterLabel, 3, 0);
    grid->addWidget(m_filterEdit, 3, 1, 1, 2);
    grid->addWidget(splitLabel, 4, 0);
    auto* splitRow = new QHBoxLayout;
    splitRow->setContentsMargins(0, 0, 0, 0);
    m_splitEdit->setMaximumWidth(110);
    splitRow->addWidget(m_splitEdit);
    splitRow->addSpacing(12);
    splitRow->addWidget(m_repairCheck);
    splitRow->addStretch();
    grid->addLayout(splitRow, 4, 1, 1, 2);
    grid->addWidget(fieldsLabel, 5, 0, 1, 3);
    grid->addWidget(fieldTools, 6, 0, 1, 3);
    grid->addWidget(m_fieldGrid, 7, 0, 1, 3);
    grid->addWidget(m_parseButton, 8, 0, 1, 3, Qt::AlignRight);

    // STOP takes PARSE's place while a job runs, over the disabled inputs:
    // showing it changes nothing of the window's size, so a run never pushes
    // the window past the room it was given.
    m_stopFrame = new QFrame(this);
    m_stopFrame->setObjectName("stopFrame");
    auto* stopLayout = new QHBoxLayout(m_stopFrame);
    stopLayout->setContentsMargins(grid->contentsMargins());
    m_stopButton = new QPushButton("&STOP", m_stopFrame);
    m_stopButton->setObjectName("stopButton");
    m_stopButton->setMinimumWidth(m_parseButton->sizeHint().width());
    stopLayout->addWidget(m_stopButton);
    m_stopFrame->setVisible(false);

    auto* outer = new QGridLayout(this);
    outer->addWidget(m_inputsFrame, 0, 0);
    outer->addWidget(m_stopFrame, 0, 0, Qt::AlignRight | Qt::AlignBottom);

    setTabOrder(m_kindList, m_dumpEdit);
    setTabOrder(m_dumpEdit, m_browseDumpButton);
    setTabOrder(m_browseDumpButton, m_outputEdit);
    setTabOrder(m_outputEdit, m_browseOutputButton);
    setTabOrder(m_browseOutputButton, m_filterEdit);
    setTabOrder(m_filterEdit, m_splitEdit);
    setTabOrder(m_splitEdit, m_repairCheck);
    setTabOrder(m_repairCheck, m_fieldGrid);
    setTabOrder(m_fieldGrid, m_parseButton);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setObjectName("progressTimer");
    m_progressTimer->setInterval(500);
    connect(m_progressTimer, &QTimer::timeout, this, &JobWindow::refreshProgress);

    connect(m_parseButton, &QPushButton::clicked, this, &JobWindow::parse);
    connect(m_stopButton, &QPushButton::clicked, this, &JobWindow::stop);
    connect(m_browseDumpButton, &QPushButton::clicked, this, &JobWindow::browseDump);
    connect(m_browseOutputButton, &QPushButton::clicked, this, &JobWindow::browseOutput);
    m_fieldCommands->connectTool("Default", this, &JobWindow::loadDefaultFields);
    m_fieldCommands->connectTool("Add", this, &JobWindow::addField);
    m_fieldCommands->connectTool("Edit", this, &JobWindow::editField);
    m_fieldCommands->connectTool("Delete", this, &JobWindow::deleteField);
    m_fieldCommands->connectTool("Up", this, &JobWindow::moveFieldUp);
    m_fieldCommands->connectTool("Down", this, &JobWindow::moveFieldDown);
    connect(m_kindList, &QListWidget::currentRowChanged, this, &JobWindow::onKindChanged);
    connect(m_fieldGrid, &QTableWidget::itemSelectionChanged, this, &JobWindow::onFieldRowChanged);
    m_dumpEdit->installEventFilter(this);
    m_outputEdit->installEventFilter(this);
    connect(m_outputEdit, &QLineEdit::editingFinished, this, &JobWindow::maskOutputPassword);

    setDumpKind(DumpKind::Content);
    onKindChanged();
    onFieldRowChanged();
    grid->setVerticalSpacing(4);
    outer->setContentsMargins(4, 4, 4, 4);
}

JobWindow::~JobWindow() {
    if (m_worker.joinable()) {
        m_closing = true;
        m_runner.requestStop();
        m_worker.join();
    }
}

// ---- the job as the controls hold it ----------------------------------------

double JobWindow::logicalDpi() const {
    // The main window's screen, which the placement in the line is of.
    return window()->logicalDpiX();
}

DumpKind JobWindow::dumpKind() const {
    return dumpKindFromIndex(m_kindList->currentRow());
}

void JobWindow::setDumpKind(DumpKind kind) {
    m_kindList->setCurrentRow(dumpKindIndex(kind));
}

FieldList JobWindow::fieldRows() const {
    FieldList fields;
    for (int r = 0; r < m_fieldGrid->rowCount(); ++r) {
        auto cell = [&](int c) {
            return m_fieldGrid->item(r, c) ? s(m_fieldGrid->item(r, c)->text()) : std::string();
        };
        fields.push_back({cell(0), cell(1)});
    }
    return fields;
}

void JobWindow::setFieldRows(const FieldList& fields) {
    m_fieldGrid->clearContents();
    m_fieldGrid->setRowCount(static_cast<int>(fields.size()));
    for (int r = 0; r < m_fieldGrid->rowCount(); ++r) {
        m_fieldGrid->setItem(r, 0, new QTableWidgetItem(q(fields[r].name)));
        m_fieldGrid->setItem(r, 1, new QTableWidgetItem(q(fields[r].defaultValue)));
    }
    int width = m_fieldGrid->viewport()->width();
    int first = static_cast<int>(width * 2.0 / 3.0 + 0.5);
    m_fieldGrid->setColumnWidth(0, first);
    m_fieldGrid->setColumnWidth(1, std::max(40, width - first - kGridMarginPx));
    // The first field is the one Edit, Delete, Up and Down act on until the
    // user picks another.
    if (!fields.empty()) m_fieldGrid->setCurrentCell(0, 0);
}

JobSettings JobWindow::settings() const {
    JobSettings job;
    job.dumpKind = dumpKind();
    job.dumpPath = s(m_dumpEdit->text());
    job.outputPath = unmaskedUri(s(m_outputEdit->text()), m_typedOutput);
    job.fields = fieldRows();
    job.filter = s(m_filterEdit->text());
    job.splitText = s(m_splitEdit->text());
    job.repair = m_repairCheck->isChecked();
    return job;
}

void JobWindow::applySettings(const JobSettings& job) {
    setDumpKind(job.dumpKind);
    m_dumpEdit->setText(q(job.dumpPath));
    m_typedOutput = job.outputPath;
    m_outputEdit->setText(q(maskedUri(job.outputPath)));
    m_filterEdit->setText(q(job.filter));
    m_splitEdit->setText(q(job.splitText));
    m_repairCheck->setChecked(job.repair);
    setFieldRows(job.fields);
    onFieldRowChanged();
}

void JobWindow::clearJob() {
    setDumpKind(DumpKind::Content);
    m_dumpEdit->setText("");
    m_outputEdit->setText("");
    m_typedOutput.clear();
    m_splitEdit->setText("");
    m_filterEdit->setText("");
    m_repairCheck->setChecked(false);
    m_fieldGrid->clearContents();
    m_fieldGrid->setRowCount(0);
}

bool JobWindow::saveProject(const QString& path) {
    std::string error;
    if (writeProjectFile(s(path), settings(), &error)) return true;
    // Saving that fails silently would leave the user believing the job kept.
    m_prompter.message(q("The project was not saved.\r\n" + error), Prompter::Buttons::Ok,
                       Prompter::Icon::Warning, "Save Project");
    return false;
}

bool JobWindow::loadProject(const QString& path) {
    // Everything is read and checked before anything is applied, so a file
    // that is not a project leaves the window as it was.
    std::optional<JobSettings> job = readProjectFile(s(path));
    if (!job) {
        m_prompter.message(kUnknownFormat, Prompter::Buttons::Ok, Prompter::Icon::None, kLoadProjectTitle);
        return false;
    }
    resolveProjectPaths(*job, s(path));
    applySettings(*job);
    return true;
}

void JobWindow::onKindChanged() {
    m_filterLabel->setText(dumpKind() == DumpKind::Structure ? kRootCaption : kFilterCaption);
}

// ---- PARSE: validation and the kind check -------------------------------------

void JobWindow::parse() {
    if (isRunning()) return;
    JobSettings job = settings();
    if (auto bad = m_runner.prepare(job)) {
        m_prompter.message(q(bad->message));
        if (bad->check == ValidationCheck::BadExtension) m_outputEdit->setText(q(job.outputPath));
        return;
    }

    m_host.setStatusText(msg::kCheckingType);
    startWorker(Phase::Checking, [this, job] {
        const JobRunner::CheckResult result = m_runner.checkKind(job);
        QMetaObject::invokeMethod(
            this, [this, result] { onCheckEnded(result); }, Qt::QueuedConnection);
    });
}

void JobWindow::onCheckEnded(const JobRunner::CheckResult& result) {
    endWorker();
    if (m_closing) return;
    switch (result.outcome) {
    case JobRunner::CheckResult::Outcome::Verdict:
        handOver(verdictText(*result.verdict));
        return;
    case JobRunner::CheckResult::Outcome::Failed:
        showRunError(result.failure, false);
        return;
    case JobRunner::CheckResult::Outcome::NoVerdict:
    case JobRunner::CheckResult::Outcome::Stopped:
        break;
    }
    // The document ended before any verdict: an XML file, but not a dump.
    m_host.setCommandState(CommandState::Ready);
    m_host.setStatusText("");
    m_prompter.message(q(noVerdictMessage(s(m_dumpEdit->text()))));
}

// ---- the hand-over --------------------------------------------------------------

void JobWindow::handOver(const std::string& reason) {
    RelaunchData d;
    d.job = settings();
    const QRect geometry = m_host.placement();
    d.placement = {geometry.x(), geometry.y(), geometry.width(), geometry.height()};
    const Qt::WindowStates state = m_host.placementState();
    d.windowState = state & Qt::WindowMinimized   ? WindowState::Minimized
                    : state & Qt::WindowMaximized ? WindowState::Maximized
                                                  : WindowState::Normal;
    // The check or run has ended: its counts are those it stopped at.
    d.counts = m_runner.progress().counts;
    d.elapsedSeconds = m_clock.seconds() - m_startTime;
    // The filter and split as the check or run applied them.
    const RunSummary applied = m_runner.summary();
    d.summaryFilter = applied.filter;
    d.summarySplitFile = applied.splitFile;
    d.reason = reason;
    // What the run mended so far goes to the summary of the new process.
    if (d.job.repair) d.repaired = m_runner.repairedCounts();
    const std::string line = buildRelaunchLine(d, logicalDpi());
    // The line shows a URI's password as "***"; the password itself goes to
    // the new process beside it.
    const QString secret = maskedUri(d.job.outputPath) != d.job.outputPath ? q(d.job.outputPath) : QString();

    std::string argumentText = line.substr(line.find_first_not_of(' '));
    if (!m_process.startSelf(q(argumentText), secret)) {
        // Ending now would lose the job: this process carries on with it
        // instead, as the new one would have.
        m_progressTimer->stop();
        m_host.setCommandState(CommandState::Ready);
        m_host.setStatusText("");
        m_host.showProgress(-1, -1);
        resumeJob(q(argumentText), d.job.outputPath);
        return;
    }
    m_handedOver = true;
    m_host.quit();
}

void JobWindow::stop() {
    // STOP cancels an extraction and nothing else: without one there is no
    // job to hand over, and a new process would show a run that never was.
    if (m_phase != Phase::Extracting || m_stopAsked || m_handedOver) return;
    // The run waits while the user decides, so that what is handed over is
    // what there was when the user answered.
    m_runner.pause();
    if (m_prompter.message("You're going to cancel the process, are you sure?", Prompter::Buttons::YesNo) !=
        Prompter::Answer::Yes) {
        m_runner.resume();
        return;
    }
    // The run ends where it waits, closing its output; the hand-over follows.
    m_stopAsked = true;
    m_runner.requestStop();
}

// ---- restoring a handed-over job ---------------------------------------------------

void JobWindow::resumeJob(const QString& line) {
    resumeJob(line, s(m_process.takeHandedSecret()));
}

void JobWindow::resumeJob(const QString& line, const std::string& handedOutput) {
    RelaunchData d = parseRelaunchLine(s(line), logicalDpi());
    // The output's password, masked on the line, came beside it.
    d.job.outputPath = unmaskedUri(d.job.outputPath, handedOutput);
    applySettings(d.job);
    const Qt::WindowStates states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    m_host.setPlacement(QRect(d.placement.left, d.placement.top, d.placement.width, d.placement.height),
                        states[static_cast<int>(d.windowState)]);

    m_summary.fileType = fileTypeText(dumpKind());
    m_summary.dumpPath = d.job.dumpPath;
    m_summary.outputPath = d.job.outputPath;
    m_summary.filter = d.summaryFilter;
    m_summary.splitFile = d.summarySplitFile;
    m_summary.filesCreated = d.counts.filesCreated;
    m_summary.recordsTotal = d.counts.recordsTotal;
    m_summary.recordsFound = d.counts.recordsFound;
    m_summary.totalSeconds = d.elapsedSeconds;
    m_summary.repaired = d.repaired;
    m_summary.repairNotes.clear();

    m_host.showJobWindow();
    repaint();

    if (d.reason == "stop") {
        m_summary.status = RunStatus::Canceled;
        m_host.showSummary(m_summary);
    } else {
        // The relaunch line carries the verdict as its text.
        VerdictDecision v = decideVerdict(dumpKind(), verdictFromText(d.reason));
        switch (v.action) {
        case VerdictAction::Run:
            runExtraction();
            break;
        case VerdictAction::WrongKind:
            m_prompter.message(q(v.message));
            break;
        case VerdictAction::AskUnknown:
            if (m_prompter.message(q(v.message), Prompter::Buttons::YesNo) == Prompter::Answer::Yes)
                runExtraction();
            break;
        case VerdictAction::Nothing:
            break;
        }
    }
    onFieldRowChanged();
}

// ---- the extraction run ------------------------------------------------------------

void JobWindow::runExtraction() {
    if (isRunning()) return;
    m_progressTimer->start();
    m_host.setStatusText(msg::kParsing);
    const JobSettings job = settings();
    m_host.setStatusText("");
    startWorker(Phase::Extracting, [this, job] {
        const JobRunner::ExtractionResult result = m_runner.extract(job);
        QMetaObject::invokeMethod(
            this, [this, result] { onExtractionEnded(result); }, Qt::QueuedConnection);
    });
}

void JobWindow::onExtractionEnded(const JobRunner::ExtractionResult& result) {
    endWorker();
    if (m_closing) return;
    if (result.outcome == JobRunner::ExtractionResult::Outcome::Failed) {
        showRunError(result.failure, true);
        return;
    }
    if (m_stopAsked) {
        m_stopAsked = false;
        handOver("stop");
        return;
    }
    m_summary = m_runner.summary();
    refreshProgress();
    m_progressTimer->stop();
    m_host.setCommandState(CommandState::Ready);
    m_host.setStatusText("");
    m_host.showProgress(-1, -1);
    m_host.showSummary(m_summary);
}

void JobWindow::showRunError(const JobRunner::Failure& failure, bool extraction) {
    std::string text = failure.message;
    if (!failure.hint.empty()) text += "\r\n" + failure.hint;
    if (extraction) {
        // The bar stays where the parse stopped, until the next run: the
        // reader reads ahead of the parse (a small dump at once), so its
        // read count would claim more than was parsed, and the timer must
        // not put that back while the message is open.
        m_progressTimer->stop();
        const JobRunner::Progress p = m_runner.progress();
        if (p.totalBytes > 0)
            m_host.showProgress(static_cast<double>(p.parsedBytes) / static_cast<double>(p.totalBytes), -1);
    }
    m_prompter.message(q(text));
    m_host.setCommandState(CommandState::Ready);
    m_host.setStatusText("");
}

void JobWindow::startWorker(Phase phase, std::function<void()> work) {
    m_startTime = m_clock.seconds();
    m_host.setCommandState(CommandState::JobBusy);
    m_host.showProgress(-1, -1); // what a failed run left
    m_phase = phase;
    m_runner.clearStop();
    m_worker = std::thread(std::move(work));
}

void JobWindow::endWorker() {
    if (m_worker.joinable()) m_worker.join();
    m_phase = Phase::Idle;
}

void JobWindow::finishOutput() {
    // The process is about to end: the run stops at its next element and
    // closes its output, every counted row on disk and the last line whole.
    if (!m_worker.joinable()) return;
    m_closing = true;
    m_runner.requestStop();
    m_worker.join();
}

// ---- progress ----------------------------------------------------------------------

void JobWindow::refreshProgress() {
    const JobRunner::Progress p = m_runner.progress();
    m_host.setStatusText(
        QString("current record:%1 found:%2 records").arg(p.counts.recordsTotal).arg(p.counts.recordsFound));
    if (p.totalBytes > 0) {
        double fraction = static_cast<double>(p.bytesRead) / static_cast<double>(p.totalBytes);
        double elapsed = m_clock.seconds() - m_startTime;
        double left = (fraction > 0.01 && elapsed > 1) ? elapsed * (1 - fraction) / fraction : -1;
        m_host.showProgress(fraction, left);
    }
}

void JobWindow::setBusyLook(bool busy) {
    const bool stopHadFocus = m_stopButton->hasFocus();
    m_inputsFrame->setEnabled(!busy);
    m_stopFrame->setVisible(busy);
    // The focus goes to the button that acts now: with the inputs disabled
    // it would otherwise leave the window, which then loses its access keys
    // (Alt+S for STOP among them).
    if (busy)
        m_stopButton->setFocus();
    else if (stopHadFocus)
        m_parseButton->setFocus();
}

void JobWindow::setInputsEnabled(bool enabled) {
    m_inputsFrame->setEnabled(enabled);
}

// ---- the field list ----------------------------------------------------------------

void JobWindow::onFieldRowChanged() {
    CommandBand* band = m_fieldCommands->band("fxField");
    if (!band) return;
    if (m_fieldGrid->rowCount() == 0) {
        band->tool("Add")->setEnabled(false);
        band->tool("Edit")->setEnabled(false);
        return;
    }
    band->tool("Add")->setEnabled(true);
    int r = m_fieldGrid->currentRow();
    QTableWidgetItem* item = r >= 0 ? m_fieldGrid->item(r, 0) : nullptr;
    // Built-in fields can be moved and deleted, but only constant fields edited.
    band->tool("Edit")->setEnabled(item && isConstantField(s(item->text())));
}

void JobWindow::loadDefaultFields() {
    setFieldRows(defaultFields(dumpKind() == DumpKind::Content ? DumpKind::Content : DumpKind::Structure));
    onFieldRowChanged();
}

void JobWindow::moveFieldRow(int delta) {
    int r = m_fieldGrid->currentRow();
    int to = r + delta;
    QTableWidgetItem* name = m_fieldGrid->takeItem(r, 0);
    QTableWidgetItem* value = m_fieldGrid->takeItem(r, 1);
    m_fieldGrid->setItem(r, 0, m_fieldGrid->takeItem(to, 0));
    m_fieldGrid->setItem(r, 1, m_fieldGrid->takeItem(to, 1));
    m_fieldGrid->setItem(to, 0, name);
    m_fieldGrid->setItem(to, 1, value);
    m_fieldGrid->setCurrentCell(to, 0);
}

void JobWindow::addField() {
    FieldDialog dialog(m_fieldGrid, m_prompter, this);
    dialog.exec();
    onFieldRowChanged();
}

void JobWindow::editField() {
    int r = m_fieldGrid->currentRow();
    if (r >= 0) {
        FieldDialog dialog(m_fieldGrid, m_prompter, this);
        dialog.startEdit(m_fieldGrid->item(r, 0) ? m_fieldGrid->item(r, 0)->text() : QString(),
                         m_fieldGrid->item(r, 1) ? m_fieldGrid->item(r, 1)->text() : QString());
        dialog.exec();
    }
    onFieldRowChanged();
}

void JobWindow::deleteField() {
    if (m_fieldGrid->rowCount() == 0) return;
    if (m_fieldGrid->rowCount() == 1)
        m_fieldGrid->setRowCount(0);
    else if (m_fieldGrid->currentRow() >= 0)
        m_fieldGrid->removeRow(m_fieldGrid->currentRow());
    onFieldRowChanged();
}

void JobWindow::moveFieldUp() {
    m_fieldGrid->setFocus();
    if (m_fieldGrid->currentRow() <= 0) return;
    moveFieldRow(-1);
    onFieldRowChanged();
}

void JobWindow::moveFieldDown() {
    m_fieldGrid->setFocus();
    if (m_fieldGrid->currentRow() < 0 || m_fieldGrid->currentRow() >= m_fieldGrid->rowCount() - 1) return;
    moveFieldRow(+1);
    onFieldRowChanged();
}

// ---- browse, keys, drops, close --------------------------------------------------------

void JobWindow::browseDump() {
    RememberedFolders& f = m_host.folders();
    // The names dumps come under, plain and gzipped (the reader takes both).
    FileDialogRequest r{"Open RDF File", "", q(f.dumpFolder),
                        "RDF dumps (*.rdf.u8;*.rdf;*.u8;*.xml;*.rdf.u8.gz;*.rdf.gz;*.u8.gz;*.xml.gz)|"
                        "*.rdf.u8;*.rdf;*.u8;*.xml;*.rdf.u8.gz;*.rdf.gz;*.u8.gz;*.xml.gz|All Files (*.*)|*.*",
                        FileDialogOption::MustExist};
    std::optional<FileChoice> choice = m_host.fileDialogs().open(r);
    if (!choice || choice->path.isEmpty()) return;
    m_dumpEdit->setText(choice->path);
    f.dumpFolder = folderOfChoice(s(choice->path), s(choice->fileTitle));
    m_host.saveFolders();
}

void JobWindow::maskOutputPassword() {
    // A password typed into a URI stays with the window for the runs; the
    // field shows "***" in its place once the typing is done.
    const QString text = m_outputEdit->text();
    m_typedOutput = unmaskedUri(s(text), m_typedOutput);
    const QString masked = q(maskedUri(m_typedOutput));
    if (masked != text) m_outputEdit->setText(masked);
}

void JobWindow::browseOutput() {
    RememberedFolders& f = m_host.folders();
    FileDialogRequest r{"Save output", "", q(f.outputFolder),
                        "txt (*.txt)|*.txt|csv (*.csv)|*.csv|tab (*.tab)|*.tab|asc (*.asc)|*.asc|"
                        "SQLite database (*.sqlite;*.db)|*.sqlite;*.db",
                        FileDialogOption::ConfirmOverwrite};
    std::optional<FileChoice> choice = m_host.fileDialogs().save(r);
    if (!choice || choice->path.isEmpty()) return;
    m_outputEdit->setText(choice->path);
    m_typedOutput = s(choice->path);
    f.outputFolder = folderOfChoice(s(choice->path), s(choice->fileTitle));
    m_host.saveFolders();
}

bool JobWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_dumpEdit) {
                m_outputEdit->setFocus();
                return true;
            }
            if (watched == m_outputEdit) {
                m_kindList->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JobWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (m_inputsFrame->isEnabled() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void JobWindow::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            m_dumpEdit->setText(url.toLocalFile());
            event->acceptProposedAction();
            return;
        }
}

void JobWindow::closeEvent(QCloseEvent* event) {
    // A check or run keeps its window; closing the program stops it (quit).
    if (isRunning()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace tallowby
