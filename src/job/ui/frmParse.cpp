/*
 * The job window for one extraction job. Its controls hold the dump kind, the dump path, the
 * output, the filter, the split count and the field grid, and settings() and applySettings() turn
 * them into a JobSettings and back. PARSE validates the job and runs a kind check with a SAX
 * reader and a clsChk handler. Canceling hands the job over: handOver writes the job and the
 * handler's counts into a relaunch line, starts a new process with it and shuts this one down. If
 * the start fails, continueHere replays that line through SecondLoad once the parse has unwound.
 * SecondLoad restores the job and, by decideVerdict, may start the extraction run XPARSING. Reader
 * and Handler are shared by the check, the run, the timer and the hand-over, and release() drops
 * both when a parse ends.
 */
#include "frmParse.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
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
#include <QVBoxLayout>

#include "CommandBar.h"
#include "NumberText.h"
#include "ProjectFile.h"
#include "RelaunchLine.h"
#include "frmAddField.h"

namespace tallowby {

namespace {
// Convert between std::string, in which JobSettings, RelaunchData and the run summary hold text,
// and QString for the widgets.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Twips stand for the field grid's designed margin: 300 twips at 96 dpi.
constexpr int kGridMarginPx = 20;
} // namespace

// Builds the inputs frame fmParse and the STOP frame fmStop, wires the signals, then selects the
// content dump and calls Lst_Click and fxc_SelChange directly, so the filter label and the field
// tools match the start state even if no signal fires.
frmParse::frmParse(MainLink& main, Prompter& prompter, ProcessControl& process, Clock& clock, QWidget* parent)
    : QWidget(parent), m_main(main), m_prompter(prompter), m_process(process), m_clock(clock) {
    setWindowTitle("Parse");
    setAcceptDrops(true);

    fmParse = new QFrame(this);
    auto* grid = new QGridLayout(fmParse);

    lbl[0] = new QLabel("File &type", fmParse);
    Lst = new QListWidget(fmParse);
    Lst->addItem(q(fileTypeText(kStructureDump)));
    Lst->addItem(q(fileTypeText(kContentDump)));
    // Tall enough for exactly the two kinds plus frame and slack: a 16 px row and a 1 px frame
    // give 16*2 + 2 + 4 = 38 px.
    Lst->setMaximumHeight(Lst->sizeHintForRow(0) * 2 + 2 * Lst->frameWidth() + 4);
    lbl[0]->setBuddy(Lst);

    lbl[1] = new QLabel("&RDF file", fmParse);
    txtIn = new QLineEdit(fmParse);
    cmd[0] = new QPushButton("...", fmParse);
    cmd[0]->setToolTip("Choose the dump to read");
    cmd[0]->setFixedWidth(32);
    lbl[1]->setBuddy(txtIn);

    lbl[2] = new QLabel("&Output file", fmParse);
    txtOut = new QLineEdit(fmParse);
    cmd[1] = new QPushButton("...", fmParse);
    cmd[1]->setToolTip("Choose the output file");
    cmd[1]->setFixedWidth(32);
    lbl[2]->setBuddy(txtOut);

    // No text here: Lst_Click sets it from the selected kind.
    lbl[4] = new QLabel(fmParse);
    txtFilter = new QLineEdit(fmParse);
    lbl[4]->setBuddy(txtFilter);

    lbl[3] = new QLabel("S&plit every (rows)", fmParse);
    txtSplit = new QLineEdit(fmParse);
    txtSplit->setPlaceholderText("one file");
    lbl[3]->setBuddy(txtSplit);

    lbl[5] = new QLabel("Arrange output data fields", fmParse);
    Xab = new CommandBar(this);
    CommandBand* band = Xab->addBand("fxField", "fxField", CommandBand::Kind::ToolBar);
    const char* tools[] = {"Default", "Add", "Edit", "Delete", "Up", "Down"};
    // The tool ids 0 to 5 follow this array's order, and Xab_ToolClick switches on those ids, so
    // the two must change together.
    for (int id = 0; id < 6; ++id) Xab->addTool(band, tools[id], tools[id], id);
    QToolBar* fieldTools = Xab->createToolBar("fxField", fmParse);

    Fxc = new QTableWidget(0, 2, fmParse);
    Fxc->setHorizontalHeaderLabels({"Field", "Default value"});
    Fxc->verticalHeader()->setVisible(false);
    Fxc->setSelectionBehavior(QAbstractItemView::SelectRows);
    Fxc->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; rows change only through the tools and frmAddField, which
    // writes this grid directly.
    Fxc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Fxc->setMinimumHeight(90);

    cmdParse = new QPushButton("&PARSE", fmParse);

    grid->addWidget(lbl[0], 0, 0);
    grid->addWidget(Lst, 0, 1, 1, 2);
    grid->addWidget(lbl[1], 1, 0);
    grid->addWidget(txtIn, 1, 1);
    grid->addWidget(cmd[0], 1, 2);
    grid->addWidget(lbl[2], 2, 0);
    grid->addWidget(txtOut, 2, 1);
    grid->addWidget(cmd[1], 2, 2);
    grid->addWidget(lbl[4], 3, 0);
    grid->addWidget(txtFilter, 3, 1, 1, 2);
    grid->addWidget(lbl[3], 4, 0);
    grid->addWidget(txtSplit, 4, 1, 1, 2);
    grid->addWidget(lbl[5], 5, 0, 1, 3);
    grid->addWidget(fieldTools, 6, 0, 1, 3);
    grid->addWidget(Fxc, 7, 0, 1, 3);
    grid->addWidget(cmdParse, 8, 0, 1, 3, Qt::AlignRight);

    fmStop = new QFrame(this);
    auto* stopLayout = new QHBoxLayout(fmStop);
    stopLayout->addStretch();
    cmdStop = new QPushButton("&STOP", fmStop);
    stopLayout->addWidget(cmdStop);
    // Hidden until setBusyLook(true) swaps it in for the disabled inputs.
    fmStop->setVisible(false);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(fmParse);
    outer->addWidget(fmStop);

    setTabOrder(Lst, txtIn);
    setTabOrder(txtIn, cmd[0]);
    setTabOrder(cmd[0], txtOut);
    setTabOrder(txtOut, cmd[1]);
    setTabOrder(cmd[1], txtFilter);
    setTabOrder(txtFilter, txtSplit);
    setTabOrder(txtSplit, Fxc);
    setTabOrder(Fxc, cmdParse);

    tmr = new QTimer(this);
    tmr->setInterval(500);
    // Runs only during the extraction run: XPARSING starts it, and the run's end, errorPath and
    // continueHere stop it.
    connect(tmr, &QTimer::timeout, this, [this] { tmr_Timer(); });

    connect(cmdParse, &QPushButton::clicked, this, &frmParse::cmdParse_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmParse::cmdStop_Click);
    connect(cmd[0], &QPushButton::clicked, this, [this] { cmd_Click(0); });
    connect(cmd[1], &QPushButton::clicked, this, [this] { cmd_Click(1); });
    connect(Xab, &CommandBar::toolClick, this, &frmParse::Xab_ToolClick);
    connect(Lst, &QListWidget::currentRowChanged, this, &frmParse::Lst_Click);
    connect(Fxc, &QTableWidget::itemSelectionChanged, this, &frmParse::fxc_SelChange);
    // Enter in the path boxes moves focus on instead of reaching the window (see eventFilter).
    txtIn->installEventFilter(this);
    txtOut->installEventFilter(this);

    Lst->setCurrentRow(kContentDump);
    Lst_Click();
    fxc_SelChange();
    grid->setVerticalSpacing(4);
    outer->setContentsMargins(4, 4, 4, 4);
}

frmParse::~frmParse() = default;

// ---- the job as the controls hold it ----------------------------------------

FieldList frmParse::gridFields() const {
    FieldList fields;
    for (int r = 0; r < Fxc->rowCount(); ++r) {
        auto cell = [&](int c) { return Fxc->item(r, c) ? s(Fxc->item(r, c)->text()) : std::string(); };
        fields.push_back({cell(0), cell(1)});
    }
    return fields;
}

// Replaces every row and resizes the columns: two thirds for the name and the rest less the margin
// for the default, at least 40 px. A 300 px viewport gives 200 and max(40, 300 - 200 - 20) = 80.
void frmParse::setGridRows(const FieldList& fields) {
    Fxc->clearContents();
    Fxc->setRowCount(static_cast<int>(fields.size()));
    for (int r = 0; r < Fxc->rowCount(); ++r) {
        Fxc->setItem(r, 0, new QTableWidgetItem(q(fields[r].name)));
        Fxc->setItem(r, 1, new QTableWidgetItem(q(fields[r].defaultValue)));
    }
    int width = Fxc->viewport()->width();
    int c0 = static_cast<int>(width * 2.0 / 3.0 + 0.5);
    Fxc->setColumnWidth(0, c0);
    Fxc->setColumnWidth(1, std::max(40, width - c0 - kGridMarginPx));
}

JobSettings frmParse::settings() const {
    JobSettings job;
    // The list row is the kind itself (kStructureDump or kContentDump), stored as it stands.
    job.Lst = Lst->currentRow();
    job.txtIn = s(txtIn->text());
    job.txtOut = s(txtOut->text());
    job.Fxc = gridFields();
    job.txtFilter = s(txtFilter->text());
    job.txtSplit = s(txtSplit->text());
    return job;
}

void frmParse::applySettings(const JobSettings& job) {
    // Setting the row emits currentRowChanged, so Lst_Click relabels the filter before the other
    // fields are filled.
    Lst->setCurrentRow(job.Lst);
    txtIn->setText(q(job.txtIn));
    txtOut->setText(q(job.txtOut));
    txtFilter->setText(q(job.txtFilter));
    txtSplit->setText(q(job.txtSplit));
    setGridRows(job.Fxc);
    fxc_SelChange();
}

void frmParse::Lst_Click() {
    lbl[4]->setText(Lst->currentRow() == kStructureDump ? "Set a root" : "Category Path Filter");
}

// ---- PARSE: validation and the kind check -------------------------------------

void frmParse::cmdParse_Click() {
    // An output left open by an interrupted run must not block this one.
    if (Handler) Handler->CallEnd();

    JobSettings job = settings();
    if (auto bad = validateJob(job)) {
        m_prompter.message(q(bad->message));
        // The output box takes job.txtOut as it stands after validateJob, so the user sees the
        // value that check 6 judged.
        if (bad->check == 6) txtOut->setText(q(job.txtOut));
        return;
    }

    makeOutputWritable(job.txtOut);

    // The start time feeds the summary's total time, the handed-over elapsed time and error
    // messages.
    StartTime = m_clock.seconds();
    // Busy state; every way out of this method or out of the parse sets the ready state (true,
    // false, false) again.
    m_main.SetCommandBarState(false, false, false);
    // The reader is made on first use and kept until release(), and it is told its charset before
    // each parse.
    if (!Reader) Reader = std::make_unique<SaxReader>();
    Reader->putProperty("charset", "Windows-1250");
    m_main.SetStatusText(msg::kCheckingType);
    RunOptions o = runOptions(job);
    // The summary's fixed values are filled before parsing, so a hand-over and a later summary
    // both carry them.
    Sum.SumFilter = o.SumFilter;
    Sum.SumSplitFile = o.SumSplitFile;
    Sum.SumFileType = fileTypeText(job.Lst);
    Sum.SumRdfFile = job.txtIn;
    Sum.SumOutput = job.txtOut;

    // A fresh checker for each PARSE. The reader holds raw references to it, so Handler must
    // outlive parseURL.
    Handler = std::make_unique<clsChk>();
    Handler->setJobLink(this);
    Reader->putref_contentHandler(Handler.get());
    Reader->putref_errorHandler(Handler.get());
    try {
        // A hand-over during the parse surfaces here as ParseStopped, thrown by pumpEvents or by
        // Canceling.
        Reader->parseURL(job.txtIn);
    } catch (const ParseStopped&) {
        continueHere(); // handed over: this process is ending, unless no new one started
        return;
    } catch (const SaxError& e) {
        errorPath(e.Number(), e.Description(), false);
        return;
    } catch (const std::exception& e) {
        errorPath(0, e.what(), false);
        return;
    }
    // The document ended before any verdict: nothing to run, nothing to say.
    m_main.SetCommandBarState(true, false, false);
    release();
}

// ---- the hand-over --------------------------------------------------------------

void frmParse::handOver(const std::string& reason) {
    // The field list is also kept as text in FieldListText, apart from the relaunch line.
    FieldListText = fieldListText(gridFields());
    RelaunchData d;
    d.listIndex = Lst->currentRow();
    d.txtIn = s(txtIn->text());
    d.txtOut = s(txtOut->text());
    d.fields = gridFields();
    d.txtFilter = s(txtFilter->text());
    d.txtSplit = s(txtSplit->text());
    // The main window's geometry and state travel with the job, so the new process opens in the
    // same place.
    MainLink::Placement p = m_main.placement();
    d.left = p.left;
    d.top = p.top;
    d.width = p.width;
    d.height = p.height;
    d.windowState = p.state;
    // The handler's counts (found, total, files made) go into the line, so the restored summary
    // reports the work done so far. With no handler they keep RelaunchData's defaults.
    if (Handler) {
        d.Cur = Handler->Cur;
        d.Cur2 = Handler->Cur2;
        d.cfSplit = Handler->cfSplit;
    }
    // Time spent so far, restored as the summary's total time by SecondLoad.
    d.elapsed = m_clock.seconds() - StartTime;
    d.SumFilter = Sum.SumFilter;
    d.SumSplitFile = Sum.SumSplitFile;
    d.reason = reason;
    RelaunchLine = buildRelaunchLine(d);

    // Every row written so far reaches the file before the process goes.
    if (Handler) Handler->CallEnd();
    // The relaunch line is passed without its leading spaces.
    std::string argumentText = RelaunchLine.substr(RelaunchLine.find_first_not_of(' '));
    // Set before the start, so pumpEvents throws at its next call whatever startSelf returns, and
    // the running parse unwinds either way.
    m_handedOver = true;
    if (!m_process.startSelf(q(argumentText))) {
        // Ending now would lose the job: this process carries on with it
        // instead, as the new one would have, once the parse has unwound.
        m_continueHere = argumentText;
        return;
    }
    m_main.ShutDown();
}

// Returns false when no pending line was left, which is the case after a successful hand-over.
// Otherwise it undoes the busy state and replays the line in this process.
bool frmParse::continueHere() {
    if (m_continueHere.empty()) return false;
    // Moving leaves the string in an unspecified state, so the clear makes it reliably empty for
    // the next call.
    std::string line = std::move(m_continueHere);
    m_continueHere.clear();
    // Cleared so that pumpEvents stops throwing during the run SecondLoad may start.
    m_handedOver = false;
    tmr->stop();
    release();
    m_main.SetCommandBarState(true, false, false);
    m_main.SetStatusText("");
    m_main.showProgress(-1, -1);
    SecondLoad(q(line));
    return true;
}

void frmParse::Canceling(std::string& xreason) {
    // handOver either ends the process through ShutDown or leaves a pending line for continueHere.
    // In both cases the throw below ends the parse that is running.
    handOver(xreason);
    // Only reached where ShutDown returns (under test): end the parse that called us.
    throw ParseStopped{};
}

void frmParse::cmdStop_Click() {
    if (m_prompter.message("You're going to cancel the process, are you sure?", Prompter::Buttons::YesNo) !=
        Prompter::Answer::Yes)
        return;
    // The reason "stop" makes SecondLoad show a canceled summary instead of running.
    std::string reason = "stop";
    try {
        Canceling(reason);
    } catch (const ParseStopped&) {
        // The click arrived through the event loop; the run stops at its next
        // element, when the pump sees that the job has been handed over.
    }
}

// ---- restoring a handed-over job ---------------------------------------------------

void frmParse::SecondLoad(const QString& line) {
    // Restores the controls from a relaunch line, in the same order as applySettings, so the kind
    // is set before the fields are filled.
    RelaunchData d = parseRelaunchLine(s(line));
    Lst->setCurrentRow(d.listIndex);
    txtIn->setText(q(d.txtIn));
    txtOut->setText(q(d.txtOut));
    setGridRows(d.fields);
    txtFilter->setText(q(d.txtFilter));
    txtSplit->setText(q(d.txtSplit));
    // The window state travels as an int in the placement.
    m_main.setPlacement({d.left, d.top, d.width, d.height, static_cast<int>(d.windowState)});

    // The summary is rebuilt from the line, so a canceled or resumed job reports the counts and
    // time of the earlier process.
    Sum.SumFileType = fileTypeText(Lst->currentRow());
    Sum.SumRdfFile = d.txtIn;
    Sum.SumOutput = d.txtOut;
    Sum.SumFilter = d.SumFilter;
    Sum.SumSplitFile = d.SumSplitFile;
    Sum.SumCreatedFile = d.cfSplit;
    Sum.SumTotalRecord = d.Cur2;
    Sum.SumRecordFound = d.Cur;
    Sum.SumTotalTime = d.elapsed;

    m_main.showJobWindow();
    // Draws the restored window before a run that may hold the thread for a long time.
    repaint();

    if (d.reason == "stop") {
        Sum.SumStatus = "Canceled";
        m_main.showSummary(Sum);
    } else {
        // Any reason other than "stop" is a verdict of the kind check, weighed against the
        // selected kind: run, say the kind is wrong, ask about an unknown kind, or do nothing.
        VerdictDecision v = decideVerdict(Lst->currentRow(), d.reason);
        switch (v.action) {
        case VerdictAction::Run: XPARSING(); break;
        case VerdictAction::WrongKind: m_prompter.message(q(v.message)); break;
        case VerdictAction::AskUnknown:
            if (m_prompter.message(q(v.message), Prompter::Buttons::YesNo) == Prompter::Answer::Yes) XPARSING();
            break;
        case VerdictAction::Nothing: break;
        }
    }
    // The grid was replaced without a selection change, so the field tools are set again here.
    fxc_SelChange();
}

// ---- the extraction run ------------------------------------------------------------

void frmParse::XPARSING() {
    StartTime = m_clock.seconds();
    m_main.SetCommandBarState(false, false, false);
    tmr->start();
    if (!Reader) Reader = std::make_unique<SaxReader>();
    Reader->putProperty("charset", "Windows-1250");
    m_main.SetStatusText(msg::kParsing);

    JobSettings job = settings();
    // The extractor writes into Sum while it runs, and its counts are read back at the end and by
    // the timer.
    Handler = makeExtractor(job, Sum);
    Handler->setJobLink(this);
    Reader->putref_contentHandler(Handler.get());
    Reader->putref_errorHandler(Handler.get());
    m_main.SetStatusText("");
    // The pump's 15 ms interval counts from the start of this run, not from an earlier one.
    m_lastPump = m_clock.seconds();
    try {
        Reader->parseURL(job.txtIn);
    } catch (const ParseStopped&) {
        continueHere(); // handed over (STOP): this process is ending, unless no new one started
        return;
    } catch (const SaxError& e) {
        errorPath(e.Number(), e.Description(), true);
        return;
    } catch (const std::exception& e) {
        errorPath(0, e.what(), true);
        return;
    }
    // Reached only when parseURL returns normally; the counts come from the handler before
    // release() drops it.
    Sum.SumStatus = "Done";
    Sum.SumCreatedFile = Handler->cfSplit;
    Sum.SumTotalRecord = Handler->Cur2;
    Sum.SumRecordFound = Handler->Cur;
    Sum.SumTotalTime = m_clock.seconds() - StartTime;
    // One last tick, so the status line shows the final counts before the timer stops.
    tmr_Timer();
    tmr->stop();
    m_main.SetCommandBarState(true, false, false);
    m_main.SetStatusText("");
    m_main.showProgress(-1, -1);
    m_main.showSummary(Sum);
    release();
}

// The message is built from the handler's state, the error number and text, and the elapsed time.
// Only the extraction run has a timer to stop, since the kind check never starts it.
void frmParse::errorPath(std::int32_t number, const std::string& description, bool extraction) {
    std::string text = errorPathMessage(Handler.get(), number, description, m_clock.seconds() - StartTime);
    m_prompter.message(q(text));
    m_main.SetCommandBarState(true, false, false);
    if (extraction) tmr->stop();
    release();
    m_main.SetStatusText("");
    m_main.showProgress(-1, -1);
}

void frmParse::release() {
    // The reader goes first because it holds references to the handler.
    Reader.reset();
    Handler.reset();
}

// ---- progress ----------------------------------------------------------------------

void frmParse::tmr_Timer() {
    // Status text and bar from the handler's counts. Without a handler (idle) nothing is shown.
    if (!Handler) return;
    m_main.SetStatusText(QString("current record:%1 found:%2 records")
                             .arg(q(formatNumber(Handler->Cur2)), q(formatNumber(Handler->Cur))));
    // With no known size the bar is left as it is, which also avoids dividing by zero.
    if (Reader && Reader->totalBytes() > 0) {
        double fraction = static_cast<double>(Reader->bytesRead()) / static_cast<double>(Reader->totalBytes());
        double elapsed = m_clock.seconds() - StartTime;
        // The remaining time is a linear guess. At 25% read after 30 s it is 30 * 0.75 / 0.25 = 90
        // s. Before 1% or within the first second it is -1, unknown.
        double left = (fraction > 0.01 && elapsed > 1) ? elapsed * (1 - fraction) / fraction : -1;
        m_main.showProgress(fraction, left);
    }
}

void frmParse::pumpEvents() {
    // Reading the clock at every element would cost more than it saves;
    // the event loop itself runs about every 15 ms.
    if ((++m_pumpCount & 63) == 0) {
        double now = m_clock.seconds();
        if (now - m_lastPump >= 0.015) {
            m_lastPump = now;
            // Events handled here can run cmdStop_Click, which hands over and sets m_handedOver,
            // so the check below must follow the processing.
            QCoreApplication::processEvents();
        }
    }
    if (m_handedOver) throw ParseStopped{};
}

// Disabling fmParse also turns away drops (dragEnterEvent) and closes (closeEvent) while busy.
void frmParse::setBusyLook(bool busy) {
    fmParse->setEnabled(!busy);
    fmStop->setVisible(busy);
}

// ---- the field list ----------------------------------------------------------------

void frmParse::fxc_SelChange() {
    CommandBand* band = Xab->band("fxField");
    if (!band) return;
    // With an empty grid Add is off too, so a field list is loaded first with Default.
    if (Fxc->rowCount() == 0) {
        band->tool("Add")->setEnabled(false);
        band->tool("Edit")->setEnabled(false);
        return;
    }
    band->tool("Add")->setEnabled(true);
    int r = Fxc->currentRow();
    QTableWidgetItem* item = r >= 0 ? Fxc->item(r, 0) : nullptr;
    // Only custom fields, written as "{name}", can be edited; the built-in fields have no braces.
    band->tool("Edit")->setEnabled(item && item->text().startsWith('{'));
}

void frmParse::LoadStructureFields() { setGridRows(defaultFields(kStructureDump)); }
void frmParse::LoadContentFields() { setGridRows(defaultFields(kContentDump)); }

// Swaps row r with row r + delta. The callers check that both rows exist. Items are taken out
// before being put back, so that setItem never finds a cell occupied: for r = 2 and delta = -1,
// row 1's items move to row 2 and the old row 2's items to row 1.
void frmParse::moveRow(int delta) {
    int r = Fxc->currentRow();
    int to = r + delta;
    QTableWidgetItem* a0 = Fxc->takeItem(r, 0);
    QTableWidgetItem* a1 = Fxc->takeItem(r, 1);
    Fxc->setItem(r, 0, Fxc->takeItem(to, 0));
    Fxc->setItem(r, 1, Fxc->takeItem(to, 1));
    Fxc->setItem(to, 0, a0);
    Fxc->setItem(to, 1, a1);
    Fxc->setCurrentCell(to, 0);
}

void frmParse::Xab_ToolClick(CommandTool* tool) {
    if (!tool) return;
    switch (tool->id()) {
    case 0:
        // Default replaces the grid with the built-in fields of the selected kind.
        if (Lst->currentRow() == kContentDump) LoadContentFields();
        else LoadStructureFields();
        break;
    case 1:
    case 2: {
        frmAddField dialog(Fxc, m_prompter, this);
        if (tool->id() == 2) {
            int r = Fxc->currentRow();
            // Edit with no current row opens no dialog; the tools are still refreshed below.
            if (r < 0) break;
            dialog.FrmInit(Fxc->item(r, 0) ? Fxc->item(r, 0)->text() : QString(),
                           Fxc->item(r, 1) ? Fxc->item(r, 1)->text() : QString());
        } else {
            dialog.FrmInit();
        }
        dialog.exec();
        break;
    }
    case 3:
        if (Fxc->rowCount() == 0) return;
        // With a single row, Delete empties the grid whether or not that row is selected.
        if (Fxc->rowCount() == 1) Fxc->setRowCount(0);
        else if (Fxc->currentRow() >= 0) Fxc->removeRow(Fxc->currentRow());
        break;
    case 4:
        Fxc->setFocus();
        // Up does nothing on the first row or with no selection; Down likewise on the last row.
        if (Fxc->currentRow() <= 0) return;
        moveRow(-1);
        break;
    case 5:
        Fxc->setFocus();
        if (Fxc->currentRow() < 0 || Fxc->currentRow() >= Fxc->rowCount() - 1) return;
        moveRow(+1);
        break;
    default: return;
    }
    fxc_SelChange();
}

// ---- browse, keys, drops, close --------------------------------------------------------

void frmParse::cmd_Click(int index) {
    FileDialogRequest r;
    RememberedFolders& f = m_main.folders();
    std::optional<FileChoice> choice;
    // Index 0 opens a dump and index 1 picks an output to save. Each dialog starts in the folder
    // remembered for it.
    if (index == 0) {
        r = {"Open RDF File", "", q(f.DumpFolder), "RDF U8 (*.u8;*.xml)|*.u8;*.xml|All Files (*.*)|*.*", 4096};
        choice = m_main.cdlg().open(r);
    } else {
        r = {"Save output", "", q(f.OutputFolder),
             "txt (*.txt)|*.txt|csv (*.csv)|*.csv|tab (*.tab)|*.tab|asc (*.asc)|*.asc", 2};
        choice = m_main.cdlg().save(r);
    }
    // A canceled dialog changes neither the box nor the remembered folders.
    if (!choice || choice->path.isEmpty()) return;
    // The chosen file's folder is remembered for the next dialog of the same kind and saved at
    // once.
    std::string folder = folderOfChoice(s(choice->path), s(choice->fileTitle));
    if (index == 0) {
        txtIn->setText(choice->path);
        f.DumpFolder = folder;
    } else {
        txtOut->setText(choice->path);
        f.OutputFolder = folder;
    }
    m_main.WriteRememberedFolders();
}

bool frmParse::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter moves from the dump box to the output box and from the output box to the kind
        // list. Any other key, or Enter elsewhere, goes on as usual.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == txtIn) {
                txtOut->setFocus();
                return true;
            }
            if (watched == txtOut) {
                Lst->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmParse::dragEnterEvent(QDragEnterEvent* event) {
    // File drops are taken only while the inputs are enabled, that is, not during a check or a
    // run.
    if (fmParse->isEnabled() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmParse::dropEvent(QDropEvent* event) {
    // The first local file among the dropped URLs becomes the dump; anything else is ignored.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            txtIn->setText(url.toLocalFile());
            event->acceptProposedAction();
            return;
        }
}

void frmParse::closeEvent(QCloseEvent* event) {
    // The run is on the stack below this event: its handler cannot go now.
    if (!fmParse->isEnabled()) {
        event->ignore();
        return;
    }
    // Closing while idle drops any reader and handler that are left.
    release();
    event->accept();
}

} // namespace tallowby
