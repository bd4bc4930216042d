/*
 * Main MDI window that hosts three child windows (job, viewer, introduction) and switches among
 * them through a CommandBar built in code; clicks from the menu, the toolbar and the side strip of
 * child bands all reach Xab_ToolClick or Xab_ChildBandChange, which call enterView. After
 * construction MDIForm_Load must run: it takes the instance lock, sizes the window, opens the job
 * view and reads the remembered folders, and continueRelaunch then hands a relaunch argument to
 * the job window. Status text, progress, command bar state, placement in twips and the summary
 * dialog are services for frmParse, which receives a reference to this window. ShutDown closes
 * dialogs and children and ends the process through ProcessControl.
 */
#include "frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include "CommandBar.h"
#include "QtServices.h"
#include "RelaunchLine.h"
#include "frmIntro.h"
#include "frmSummary.h"
#include "frmView.h"

namespace tallowby {

namespace {

QPixmap lamp(const QColor& color) {
    // A 35 x 15 lamp: a rounded rectangle with a darker outline on a transparent background.
    QPixmap pm(35, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1.5, 1.5, 32, 12), 5, 5);
    return pm;
}

} // namespace

frmMain::frmMain(Prompter& prompter, FileDialogs& dialogs, ProcessControl& process, Clock& clock,
                 InstanceLock& lock, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), m_prompter(prompter), m_dialogs(dialogs), m_process(process), m_clock(clock),
      m_lock(lock), m_programFolder(programFolder) {
    setWindowTitle("Morrowgate - Tallowby");
    // m_img[0] is red for busy and m_img[1] green for ready, matching the ready ? 1 : 0 lookup in
    // SetCommandBarState.
    m_img[0] = lamp(QColor(220, 30, 30));
    m_img[1] = lamp(QColor(30, 190, 60));

    // Must come first, because the side strip below is created from the "tbar" band.
    buildCommandBar();

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    QWidget* strip = Xab->createChildBandStrip("tbar", central);
    // Fixed at its hinted width so the MDI area takes all the stretch.
    strip->setFixedWidth(strip->sizeHint().width());
    row->addWidget(strip);
    m_mdi = new QMdiArea(central);
    m_mdi->setBackground(QBrush(QColor(128, 128, 128)));
    // At the designed window size the job window may not fit whole: scroll.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(m_mdi, 1);
    setCentralWidget(central);

    lblStat = new QLabel("Status", this);
    lblStat->setFont(QFont("Verdana"));
    prgRun = new QProgressBar(this);
    // 0 to 1000 gives steps of a tenth of a percent; showProgress scales the fraction by 1000.
    prgRun->setRange(0, 1000);
    prgRun->setMaximumWidth(180);
    prgRun->setTextVisible(true);
    // Bar and time-left label stay hidden until showProgress gets a non-negative fraction.
    prgRun->setVisible(false);
    lblLeft = new QLabel(this);
    lblLeft->setVisible(false);
    imgLamp = new QLabel(this);
    // The lamp starts green.
    imgLamp->setPixmap(m_img[1]);
    statusBar()->addWidget(lblStat, 1);
    statusBar()->addPermanentWidget(prgRun);
    statusBar()->addPermanentWidget(lblLeft);
    statusBar()->addPermanentWidget(imgLamp);

    // The three child windows live as long as the main window; views only
    // show and hide them.
    parse = new frmParse(*this, m_prompter, m_process, m_clock);
    viewer = new frmView;
    intro = new frmIntro;
    m_subParse = m_mdi->addSubWindow(parse);
    m_subView = m_mdi->addSubWindow(viewer);
    m_subIntro = m_mdi->addSubWindow(intro);
    for (QMdiSubWindow* sub : {m_subParse, m_subView, m_subIntro}) {
        // A title bar without minimise, maximise or close buttons, so the user cannot dismiss a
        // child window.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->move(0, 0);
    }
    // Only a first size; showEvent fits the job window again once the viewport size is known.
    m_subParse->resize(m_subParse->sizeHint());
    m_subView->resize(640, 480);
    m_subIntro->resize(640, 480);
}

frmMain::~frmMain() = default;

void frmMain::buildCommandBar() {
    Xab = new CommandBar(this);
    using K = CommandBand::Kind;
    CommandBand* menubar = Xab->addBand("menubar", "menubar", K::MenuBar);
    Xab->addTool(menubar, "mFile", "&File");
    Xab->addTool(menubar, "mTask", "&Task");
    Xab->addTool(menubar, "mHelp", "&Help");

    CommandBand* toolbar = Xab->addBand("toolbar", "toolbar", K::ToolBar);
    for (auto [key, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"mParse", "&Parse"},
             {"mView", "&View"},
             {"mSpt", ""},
             {"mNewPrj", "&New Project"},
             {"mLoadPrj", "&Load Project"},
             {"mSavePrj", "&Save Project"},
             {"mSpt", ""},
             {"mLoadFromFile", "Load from &file"},
             {"mSpt", ""},
             {"mIntroduction", "&Introduction"},
             {"mAbout", "&About"}})
        Xab->addTool(toolbar, key, caption);

    // The child bands are indexed in this order: mParse 0, mView 1, mHelp 2, which
    // SetCommandBarState relies on.
    CommandBand* tbar = Xab->addBand("tbar", "tbar", K::ChildBands);
    CommandBand* cParse = Xab->addChildBand(tbar, "mParse", "Parse");
    Xab->addTool(cParse, "mNewPrj", "&New Project");
    Xab->addTool(cParse, "mLoadPrj", "&Load Project");
    Xab->addTool(cParse, "mSavePrj", "&Save Project");
    CommandBand* cView = Xab->addChildBand(tbar, "mView", "View");
    Xab->addTool(cView, "mLoadFromFile", "Load from &file");
    CommandBand* cHelp = Xab->addChildBand(tbar, "mHelp", "Help");
    Xab->addTool(cHelp, "mIntroduction", "&Introduction");
    Xab->addTool(cHelp, "mAbout", "&About");

    // Popup bands share their keys with the menubar tools; MDIForm_Load and showSummary find tools
    // through band("mFile").
    CommandBand* mFile = Xab->addBand("mFile", "File", K::Popup);
    Xab->addTool(mFile, "mParse", "&Parse");
    Xab->addTool(mFile, "mView", "&View");
    Xab->addTool(mFile, "mSpt", "");
    Xab->addTool(mFile, "mExit", "E&xit");
    CommandBand* mTask = Xab->addBand("mTask", "Task", K::Popup);
    Xab->addTool(mTask, "mNewPrj", "&New Project");
    Xab->addTool(mTask, "mLoadPrj", "&Load Project");
    Xab->addTool(mTask, "mSavePrj", "&Save Project");
    Xab->addTool(mTask, "mSpt", "");
    Xab->addTool(mTask, "mLoadFromFile", "Load from &file");
    CommandBand* mHelp = Xab->addBand("mHelp", "Help", K::Popup);
    Xab->addTool(mHelp, "mIntroduction", "&Introduction");
    Xab->addTool(mHelp, "mSpt", "");
    Xab->addTool(mHelp, "mAbout", "&About");

    QFont verdana("Verdana");
    QMenuBar* mb = Xab->createMenuBar("menubar", this);
    mb->setFont(verdana);
    setMenuBar(mb);
    QToolBar* tb = Xab->createToolBar("toolbar", this);
    tb->setFont(verdana);
    tb->setMovable(false);
    addToolBar(Qt::TopToolBarArea, tb);

    connect(Xab, &CommandBar::toolClick, this, &frmMain::Xab_ToolClick);
    connect(Xab, &CommandBar::childBandChange, this, &frmMain::Xab_ChildBandChange);
}

// ---- start-up and shutdown ------------------------------------------------------

bool frmMain::MDIForm_Load(const QString& argumentText) {
    m_argumentText = argumentText;
    // A relaunched copy skips the single-instance refusal.
    m_relaunched = isRelaunchLine(argumentText.toStdString());
    // A normal start that cannot get the lock reports it and returns false without reading folders
    // or showing a view.
    if (!m_relaunched && !m_lock.acquire(false)) {
        m_prompter.message(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                           " already opened.");
        return false;
    }
    // Waits for the ending copy to release the lock, but goes on without it.
    if (m_relaunched) m_lock.acquire(true);

    // 9600 x 7200 twips, no larger than the work area, centred in it.
    QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    double tpp = twipsPerPixel();
    // At 96 dpi twipsPerPixel is 15, so 9600/15 = 640 and 7200/15 = 480 px, then clamped to the
    // work area.
    int w = static_cast<int>(9600 / tpp), h = static_cast<int>(7200 / tpp);
    w = std::min(w, area.width());
    h = std::min(h, area.height());
    resize(w, h);
    move(area.left() + area.width() / 2 - w / 2, area.top() + area.height() / 2 - h / 2);

    // Acts as a click on File > Parse, so the job view and the "mParse" child band are current at
    // start.
    if (CommandBand* mFile = Xab->band("mFile")) Xab_ToolClick(mFile->tool("mParse"));
    SetStatusText("");
    ReadRememberedFolders(rememberedFoldersPath(m_programFolder.toStdString()), m_folders);
    // Replaces the title set in the constructor.
    setWindowTitle("Tallowby");
    return true;
}

void frmMain::continueRelaunch() {
    // Only a relaunched copy passes its argument text on, trimmed.
    if (m_relaunched) parse->SecondLoad(m_argumentText.trimmed());
}

void frmMain::ShutDown() {
    // Every window goes without a question; the job window keeps what it
    // holds while a run is on the stack below this call.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isWindow() && qobject_cast<QDialog*>(w)) w->close();
    intro->close();
    parse->close();
    viewer->close();
    // Ends the process from here; anything that must be kept has to be written before ShutDown is
    // called.
    m_process.exitNow(0);
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // m_fitted limits the fitting to the first show.
    if (m_fitted) return;
    m_fitted = true;
    // The job window's designed size, as far as the window's first size
    // leaves room for it: the field grid gives way first.
    QSize room = m_mdi->viewport()->size();
    QSize want = m_subParse->sizeHint();
    // The hint is bounded by the viewport and then raised to the minimum, so the minimum wins:
    // want 800x600, room 700x500, minimum 400x300 gives 700x500.
    if (room.isValid() && !room.isEmpty()) m_subParse->resize(want.boundedTo(room).expandedTo(m_subParse->minimumSizeHint()));
}

void frmMain::closeEvent(QCloseEvent* event) {
    ShutDown();
    event->accept();
}

// ---- services -----------------------------------------------------------------------

void frmMain::SetStatusText(const QString& text) { lblStat->setText(text); }

void frmMain::SetCommandBarState(bool ready, bool lampOnly, bool viewerCall) {
    m_lampGreen = ready;
    imgLamp->setPixmap(m_img[ready ? 1 : 0]);
    // lampOnly changes only the lamp picture.
    if (lampOnly) return;
    for (CommandTool* t : Xab->allTools()) t->setEnabled(ready);
    if (CommandBand* tbar = Xab->band("tbar")) {
        for (int p = 0; p < tbar->childBandCount(); ++p) {
            CommandBand* child = tbar->childBand(p);
            if (child->toolCount() == 0) continue;
            // The caller's own band stays available and the others follow ready: ready false with
            // viewerCall false leaves mParse (index 0) available and makes mView and mHelp
            // unavailable.
            bool callersOwn = viewerCall ? p == 1 : p == 0;
            child->setAvailable(callersOwn ? true : ready);
        }
    }
    Xab->recalcLayout();
    // The job window takes the busy look whenever ready is false.
    parse->setBusyLook(!ready);
}

void frmMain::WriteRememberedFolders() {
    tallowby::WriteRememberedFolders(rememberedFoldersPath(m_programFolder.toStdString()), m_folders);
}

double frmMain::twipsPerPixel() const {
    // A logical DPI of zero or less falls back to 96; 1440 twips make an inch.
    double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return 1440.0 / dpi;
}

MainLink::Placement frmMain::placement() const {
    double tpp = twipsPerPixel();
    QRect g = geometry();
    Placement p;
    // Pixel geometry (frame excluded) converted to twips and rounded: x = 100 px at 15 twips per
    // pixel becomes 1500.
    p.left = std::round(g.x() * tpp);
    p.top = std::round(g.y() * tpp);
    p.width = std::round(g.width() * tpp);
    p.height = std::round(g.height() * tpp);
    // 1 for minimised, 2 for maximised, 0 otherwise; setPlacement reads the same codes.
    p.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    return p;
}

void frmMain::setPlacement(const Placement& p) {
    double tpp = twipsPerPixel();
    // A zero or negative size keeps the current geometry, but the state is still applied.
    if (p.width > 0 && p.height > 0) {
        setGeometry(static_cast<int>(p.left / tpp), static_cast<int>(p.top / tpp), static_cast<int>(p.width / tpp),
                    static_cast<int>(p.height / tpp));
    }
    if (p.state == 1) setWindowState(Qt::WindowMinimized);
    else if (p.state == 2) setWindowState(Qt::WindowMaximized);
    else setWindowState(Qt::WindowNoState);
}

void frmMain::showJobWindow() { showChild(m_subParse, true); }

int frmMain::execModal(QDialog& dialog) { return dialog.exec(); }

void frmMain::showSummary(const RunSummary& values) {
    frmSummary summary(values, this);
    // Runs after the dialog has accepted: it stores the output's folder, writes the remembered
    // folders and switches to the viewer through File > View.
    summary.onViewResult = [this](const QString& output) {
        QFileInfo info(output);
        m_folders.ViewerFolder = folderOfChoice(output.toStdString(), info.fileName().toStdString());
        WriteRememberedFolders();
        if (CommandBand* mFile = Xab->band("mFile")) Xab_ToolClick(mFile->tool("mView"));
    };
    execModal(summary);
}

void frmMain::showProgress(double fraction, double secondsLeft) {
    // A negative fraction hides both the bar and the time-left label.
    if (fraction < 0) {
        prgRun->setVisible(false);
        lblLeft->setVisible(false);
        return;
    }
    prgRun->setVisible(true);
    prgRun->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
    // The bar value is clamped but the text uses the raw fraction: 0.4567 gives bar value 456 and
    // "45.7 %".
    prgRun->setFormat(QString::number(fraction * 100, 'f', 1) + " %");
    lblLeft->setVisible(true);
    if (secondsLeft < 0) {
        lblLeft->setText("");
    } else {
        // Rounded to whole seconds: 3725.4 gives 3725 and "1:02:05 left"; a negative value blanks
        // the label.
        long s = static_cast<long>(secondsLeft + 0.5);
        lblLeft->setText(QString("%1:%2:%3 left")
                             .arg(s / 3600)
                             .arg((s % 3600) / 60, 2, 10, QChar('0'))
                             .arg(s % 60, 2, 10, QChar('0')));
    }
}

// ---- commands and views -----------------------------------------------------------------

void frmMain::showChild(QMdiSubWindow* sub, bool shown) {
    if (shown) {
        sub->show();
        // The inner widget is shown too, because close() on it, as in ShutDown, hides it apart
        // from its sub-window.
        sub->widget()->show();
        m_mdi->setActiveSubWindow(sub);
    } else {
        sub->hide();
    }
}

void frmMain::setTaskStates(bool project, bool loadFromFile) {
    // Only the Task popup's copies are changed; tools with the same keys on the toolbar and the
    // child bands are left alone.
    CommandBand* mTask = Xab->band("mTask");
    if (!mTask) return;
    for (const char* key : {"mNewPrj", "mLoadPrj", "mSavePrj"})
        if (CommandTool* t = mTask->tool(key)) t->setEnabled(project);
    if (CommandTool* t = mTask->tool("mLoadFromFile")) t->setEnabled(loadFromFile);
}

void frmMain::enterView(View v) {
    // Each view shows one sub-window and hides the other two; Job enables only the project tools,
    // Viewer only Load from file, and Introduction neither.
    m_view = v;
    switch (v) {
    case View::Job:
        setTaskStates(true, false);
        showChild(m_subParse, true);
        showChild(m_subView, false);
        showChild(m_subIntro, false);
        break;
    case View::Viewer:
        setTaskStates(false, true);
        showChild(m_subParse, false);
        showChild(m_subView, true);
        showChild(m_subIntro, false);
        // Brings back the viewer's last status text, if it has one.
        if (!viewer->statView.isEmpty()) SetStatusText(viewer->statView);
        break;
    case View::Introduction:
        setTaskStates(false, false);
        showChild(m_subParse, false);
        showChild(m_subView, false);
        showChild(m_subIntro, true);
        break;
    }
}

void frmMain::Xab_ToolClick(CommandTool* tool) {
    if (!tool) return;
    const QString key = tool->key();
    CommandBand* tbar = Xab->band("tbar");
    auto makeCurrent = [tbar](const char* childKey) {
        if (!tbar) return;
        CommandBand* child = tbar->childBand(childKey);
        // Set only when it differs, so an already-current band is not set again.
        if (child && tbar->currentChildBand() != child) tbar->setCurrentChildBand(child);
    };
    if (key == "mParse") {
        enterView(View::Job);
        makeCurrent("mParse");
    } else if (key == "mView") {
        enterView(View::Viewer);
        makeCurrent("mView");
    } else if (key == "mIntroduction") {
        enterView(View::Introduction);
        // The introduction belongs to the Help child band.
        makeCurrent("mHelp");
    } else if (key == "mNewPrj") {
        // Resets the job window without showing it; the field tools are not refreshed.
        parse->Lst->setCurrentRow(kContentDump);
        parse->txtIn->setText("");
        parse->txtOut->setText("");
        parse->txtSplit->setText("");
        parse->txtFilter->setText("");
        // clearContents keeps the rows, so the count is then set to zero as well.
        parse->Fxc->clearContents();
        parse->Fxc->setRowCount(0);
    } else if (key == "mExit") {
        ShutDown();
    }
}

void frmMain::Xab_ChildBandChange(CommandBand* band) {
    if (!band) return;
    const QString key = band->key();
    // Choosing the Help band only disables the task tools and leaves the current view showing.
    if (key == "mParse") enterView(View::Job);
    else if (key == "mView") enterView(View::Viewer);
    else if (key == "mHelp") setTaskStates(false, false);
}

} // namespace tallowby
