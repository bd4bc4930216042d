#include "app/ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "app/ui/AboutDialog.h"
#include "app/ui/IntroView.h"
#include "app/ui/QtServices.h"
#include "app/ui/SummaryDialog.h"
#include "engine/PostgresUri.h"
#include "job/RelaunchLine.h"
#include "viewer/ui/ViewerWindow.h"
#include "widgets/CommandBar.h"

namespace tallowby {

namespace {

QPixmap lamp(const QColor& color) {
    QPixmap pm(35, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1.5, 1.5, 32, 12), 5, 5);
    return pm;
}

// Only leading blanks go: a relaunch line may end in an empty item whose
// separator's blank must stay, and a file name may end in a blank.
QString withoutLeadingBlanks(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text[first] == QLatin1Char(' '))
        ++first;
    return text.mid(first);
}

// A PostgreSQL connection URI: it opens in the viewer as a database file
// does, but names no file.
bool isDatabaseUri(const QString& text) {
    return isPostgresUri(text.toStdString());
}

} // namespace

QString argumentTextOf(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

MainWindow::MainWindow(Prompter& prompter, FileDialogs& dialogs, ProcessControl& process, Clock& clock,
                       InstanceLock& lock, const QString& configFolder, LinkOpener* links, QWidget* parent)
    : QMainWindow(parent), m_prompter(prompter), m_dialogs(dialogs), m_process(process), m_clock(clock),
      m_lock(lock), m_configFolder(configFolder) {
    if (!links) {
        m_ownLinks = std::make_unique<DesktopLinkOpener>();
        links = m_ownLinks.get();
    }
    m_links = links;
    setWindowIcon(QIcon(AboutDialog::productPicture(64)));
    // A resize only arms the timer: a burst of resizes costs one layout pass.
    m_layoutTimer = new QTimer(this);
    m_layoutTimer->setObjectName("layoutTimer");
    m_layoutTimer->setSingleShot(true);
    m_layoutTimer->setInterval(1);
    connect(m_layoutTimer, &QTimer::timeout, this, &MainWindow::layoutViews);
    setWindowTitle("Morrowgate - Tallowby");
    m_lampPictures[0] = lamp(QColor(220, 30, 30));
    m_lampPictures[1] = lamp(QColor(30, 190, 60));

    buildCommandBar();

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    QWidget* strip = m_commands->createChildBandStrip("tbar", central);
    strip->setFixedWidth(strip->sizeHint().width());
    row->addWidget(strip);
    m_mdi = new QMdiArea(central);
    m_mdi->setBackground(QBrush(QColor(128, 128, 128)));
    // At the designed window size the job window may not fit whole: scroll.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(m_mdi, 1);
    setCentralWidget(central);

    m_statusLabel = new QLabel("Status", this);
    m_statusLabel->setObjectName("statusLabel");
    m_statusLabel->setFont(QFont("Verdana"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName("progressBar");
    m_progressBar->setRange(0, 1000);
    m_progressBar->setMaximumWidth(180);
    m_progressBar->setTextVisible(true);
    m_progressBar->setVisible(false);
    m_timeLeftLabel = new QLabel(this);
    m_timeLeftLabel->setObjectName("timeLeftLabel");
    m_timeLeftLabel->setVisible(false);
    m_lamp = new QLabel(this);
    m_lamp->setObjectName("lamp");
    m_lamp->setPixmap(m_lampPictures[1]);
    // The status line is as high with the progress bar as without it, so a
    // run does not take room from the views.
    m_lamp->setMinimumHeight(m_progressBar->sizeHint().height());
    m_lamp->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(m_statusLabel, 1);
    statusBar()->addPermanentWidget(m_progressBar);
    statusBar()->addPermanentWidget(m_timeLeftLabel);
    statusBar()->addPermanentWidget(m_lamp);

    // The three child windows live as long as the main window; views only
    // show and hide them.
    m_jobWindow = new JobWindow(*this, m_prompter, m_process, m_clock);
    m_jobWindow->setObjectName("jobWindow");
    m_viewer = new ViewerWindow(*this, m_prompter);
    m_viewer->setObjectName("viewerWindow");
    m_intro = new IntroView(*m_links);
    m_intro->setObjectName("introView");
    m_jobSub = m_mdi->addSubWindow(m_jobWindow);
    m_viewerSub = m_mdi->addSubWindow(m_viewer);
    m_introSub = m_mdi->addSubWindow(m_intro);
    for (QMdiSubWindow* sub : {m_jobSub, m_viewerSub, m_introSub}) {
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->move(0, 0);
    }
    m_jobSub->resize(m_jobSub->sizeHint());
    m_viewerSub->resize(640, 480);
    m_introSub->resize(640, 480);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildCommandBar() {
    m_commands = new CommandBar(this);
    m_commands->setObjectName("commands");
    using K = CommandBand::Kind;
    CommandBand* menubar = m_commands->addBand("menubar", "menubar", K::MenuBar);
    m_commands->addTool(menubar, "mFile", "&File");
    m_commands->addTool(menubar, "mTask", "&Task");
    m_commands->addTool(menubar, "mHelp", "&Help");

    CommandBand* toolbar = m_commands->addBand("toolbar", "toolbar", K::ToolBar);
    for (auto [key, caption] :
         std::initializer_list<std::pair<const char*, const char*>>{{"mParse", "&Parse"},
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
        m_commands->addTool(toolbar, key, caption);

    CommandBand* tbar = m_commands->addBand("tbar", "tbar", K::ChildBands);
    CommandBand* cParse = m_commands->addChildBand(tbar, "mParse", "Parse");
    m_commands->addTool(cParse, "mNewPrj", "&New Project");
    m_commands->addTool(cParse, "mLoadPrj", "&Load Project");
    m_commands->addTool(cParse, "mSavePrj", "&Save Project");
    CommandBand* cView = m_commands->addChildBand(tbar, "mView", "View");
    m_commands->addTool(cView, "mLoadFromFile", "Load from &file");
    CommandBand* cHelp = m_commands->addChildBand(tbar, "mHelp", "Help");
    m_commands->addTool(cHelp, "mIntroduction", "&Introduction");
    m_commands->addTool(cHelp, "mAbout", "&About");

    CommandBand* mFile = m_commands->addBand("mFile", "File", K::Popup);
    m_commands->addTool(mFile, "mParse", "&Parse");
    m_commands->addTool(mFile, "mView", "&View");
    m_commands->addTool(mFile, "mSpt", "");
    m_commands->addTool(mFile, "mExit", "E&xit");
    CommandBand* mTask = m_commands->addBand("mTask", "Task", K::Popup);
    m_commands->addTool(mTask, "mNewPrj", "&New Project");
    m_commands->addTool(mTask, "mLoadPrj", "&Load Project");
    m_commands->addTool(mTask, "mSavePrj", "&Save Project");
    m_commands->addTool(mTask, "mSpt", "");
    m_commands->addTool(mTask, "mLoadFromFile", "Load from &file");
    CommandBand* mHelp = m_commands->addBand("mHelp", "Help", K::Popup);
    m_commands->addTool(mHelp, "mIntroduction", "&Introduction");
    m_commands->addTool(mHelp, "mSpt", "");
    m_commands->addTool(mHelp, "mAbout", "&About");

    // The standard keys, beside the access keys of the menus.
    m_commands->setShortcut("mNewPrj", QKeySequence(Qt::CTRL | Qt::Key_N), this);
    m_commands->setShortcut("mLoadPrj", QKeySequence(Qt::CTRL | Qt::Key_O), this);
    m_commands->setShortcut("mSavePrj", QKeySequence(Qt::CTRL | Qt::Key_S), this);
    m_commands->setShortcut("mExit", QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    m_commands->setShortcut("mIntroduction", QKeySequence(Qt::Key_F1), this);

    QFont verdana("Verdana");
    QMenuBar* mb = m_commands->createMenuBar("menubar", this);
    mb->setFont(verdana);
    setMenuBar(mb);
    QToolBar* tb = m_commands->createToolBar("toolbar", this);
    tb->setFont(verdana);
    tb->setMovable(false);
    addToolBar(Qt::TopToolBarArea, tb);

    m_commands->connectTool("mParse", this, &MainWindow::showJobView);
    m_commands->connectTool("mView", this, &MainWindow::showViewer);
    m_commands->connectTool("mIntroduction", this, &MainWindow::showIntroduction);
    m_commands->connectTool("mNewPrj", this, &MainWindow::newProject);
    m_commands->connectTool("mLoadPrj", this, &MainWindow::loadProject);
    m_commands->connectTool("mSavePrj", this, &MainWindow::saveProject);
    m_commands->connectTool("mLoadFromFile", this, &MainWindow::loadFromFile);
    m_commands->connectTool("mAbout", this, &MainWindow::showAbout);
    m_commands->connectTool("mExit", this, &MainWindow::quit);
    connect(m_commands, &CommandBar::childBandChange, this, &MainWindow::onBandChanged);
}

// ---- start-up and shutdown ------------------------------------------------------

bool MainWindow::start(const QString& argumentText) {
    m_argumentText = argumentText;
    m_relaunched = isRelaunchLine(argumentText.toStdString());
    if (!m_relaunched && !m_lock.acquire(false)) {
        // A file opened from the desktop while the program runs belongs in
        // the window that runs; a path relative to where this start ran
        // would mean nothing there (a URI means the same everywhere).
        const QString path = fileArgument();
        if (!path.isEmpty() && m_relay &&
            m_relay->send(isDatabaseUri(path) ? path : QFileInfo(path).absoluteFilePath()))
            return false;
        m_prompter.message(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                           " already opened.");
        return false;
    }
    if (m_relaunched) m_lock.acquire(true);
    // A relaunched copy that went on without the lock leaves the relay to
    // the copy that holds it.
    if (m_relay && m_lock.held()) m_relay->listen([this](const QString& path) { receiveFile(path); });

    placeFrame();

    showJobView();
    m_layoutTimer->start();
    setStatusText("");
    loadFolders(foldersFile(), m_folders);
    setWindowTitle("Tallowby");
    return true;
}

QSize MainWindow::startFrameSize() const {
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const double tpp = twipsPerPixel();
    return {std::min(static_cast<int>(9600 / tpp), area.width()),
            std::min(static_cast<int>(7200 / tpp), area.height())};
}

QSize MainWindow::startClientSize() const {
    // The designed size is the whole window's, frame included.
    return startFrameSize() - (frameGeometry().size() - geometry().size());
}

void MainWindow::placeFrame() {
    // Before the window manager has framed the window the frame is not known
    // yet, so this runs again once the window shows.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize frame = startFrameSize();
    resize(startClientSize());
    // For a top-level window move() places the frame's corner.
    move(area.left() + area.width() / 2 - frame.width() / 2,
         area.top() + area.height() / 2 - frame.height() / 2);
}

void MainWindow::finishStart() {
    if (m_relaunched) {
        m_jobWindow->resumeJob(withoutLeadingBlanks(m_argumentText));
        return;
    }
    // "tallowby FILE", as a file manager's "Open with" starts it, or
    // "tallowby URI" for a table of a PostgreSQL database.
    const QString path = fileArgument();
    if (!path.isEmpty()) openFile(path);
}

QString MainWindow::fileArgument() const {
    const QString path = withoutLeadingBlanks(m_argumentText);
    return !path.isEmpty() && (isDatabaseUri(path) || QFileInfo(path).isFile()) ? path : QString();
}

namespace {
bool isProjectFile(const QString& path) {
    return !isDatabaseUri(path) && path.endsWith(".mqp", Qt::CaseInsensitive);
}
} // namespace

void MainWindow::openFile(const QString& path) {
    if (isProjectFile(path)) {
        if (m_jobWindow->loadProject(path)) showJobView();
        return;
    }
    // Any other file opens in the viewer, which comes forward.
    m_viewer->openFile(path);
    showViewer();
}

void MainWindow::receiveFile(const QString& path) {
    // As if the user had started the program anew: the window comes forward.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // A check or run on the stack below this call keeps its job, and a file
    // for the viewer would close the run's output under it.
    if (m_jobWindow->isRunning()) {
        const QString shown = QString::fromStdString(maskedUri(path.toStdString()));
        m_prompter.message(isProjectFile(path) ? "A job is running: the project " + path + " was not loaded."
                                               : "A job is running: the file " + shown + " was not opened.");
        return;
    }
    // The viewer takes no file while it loads one: this one waits its turn.
    if (m_viewer->isBusy()) {
        QTimer::singleShot(100, this, [this, path] { receiveFile(path); });
        return;
    }
    if (isDatabaseUri(path) || QFileInfo(path).isFile()) openFile(path);
}

void MainWindow::finishRunningOutput() {
    m_jobWindow->finishOutput();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    m_layoutTimer->start();
}

void MainWindow::layoutViews() {
    ++m_layoutPasses;
    if (m_refitJob) {
        m_refitJob = false;
        fitJobWindow();
    }
    // The room as it is once the views fit: without the scroll bars that a
    // view larger than the old room may have brought up.
    const QSize room = m_mdi->maximumViewportSize();
    if (room.isEmpty()) return;
    for (QMdiSubWindow* sub : {m_viewerSub, m_introSub}) {
        const QRect fit(QPoint(0, 0), room);
        if (sub->geometry() != fit) sub->setGeometry(fit);
    }
    m_viewer->layoutColumns();
}

std::string MainWindow::foldersFile() const {
    return rememberedFoldersPath(m_configFolder.toStdString());
}

void MainWindow::quit() {
    // Every window goes without a question.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isWindow() && qobject_cast<QDialog*>(w)) w->close();
    m_intro->close();
    m_jobWindow->close();
    m_viewer->close();
    // A run may be going on (the window was closed while it ran): it stops,
    // and its rows still in memory reach the file before the process goes.
    m_jobWindow->finishOutput();
    m_process.exitNow(0);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_framePlaced && !m_relaunched) {
        m_framePlaced = true;
        // The frame is known once the window manager has put it round the window.
        QTimer::singleShot(100, this, [this] {
            if (frameGeometry().size() != geometry().size() && windowState() == Qt::WindowNoState) {
                m_refitJob = true;
                placeFrame();
            }
        });
    }
    if (m_fitted) return;
    m_fitted = true;
    fitJobWindow();
}

void MainWindow::fitJobWindow() {
    // The job window keeps one designed size whatever the window's size: its
    // natural size as far as the room beside the side strip at the window's
    // start size allows (the field grid gives way first). So it shows whole
    // at the start size also after a larger window (a relaunched copy comes
    // back at the user's size), and a smaller window scrolls to every part of it.
    const QSize chrome = size() - m_mdi->maximumViewportSize();
    const QSize room = startClientSize() - chrome;
    if (room.isValid() && !room.isEmpty())
        m_jobSub->resize(m_jobSub->sizeHint().boundedTo(room).expandedTo(m_jobSub->minimumSizeHint()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    quit();
    event->accept();
}

// ---- services -----------------------------------------------------------------------

void MainWindow::setStatusText(const QString& text) {
    m_statusLabel->setText(text);
}

void MainWindow::setLamp(Lamp lamp) {
    m_lampGreen = lamp == Lamp::Ready;
    m_lamp->setPixmap(m_lampPictures[m_lampGreen ? 1 : 0]);
}

void MainWindow::setCommandState(CommandState state) {
    const bool ready = state == CommandState::Ready;
    // Ready after a viewer's load gives back what the load took, and leaves
    // STOP to the job.
    const bool viewerCall =
        state == CommandState::ViewerBusy || (ready && m_commandState == CommandState::ViewerBusy);
    m_commandState = state;
    setLamp(ready ? Lamp::Ready : Lamp::Busy);
    for (CommandTool* t : m_commands->allTools())
        t->setEnabled(ready);
    if (CommandBand* tbar = m_commands->band("tbar")) {
        for (int p = 0; p < tbar->childBandCount(); ++p) {
            CommandBand* child = tbar->childBand(p);
            if (child->toolCount() == 0) continue;
            bool callersOwn = viewerCall ? p == 1 : p == 0;
            child->setAvailable(callersOwn ? true : ready);
        }
    }
    m_commands->recalcLayout();
    // STOP belongs to a job run: a viewer that loads only keeps PARSE and
    // the job's inputs out of reach until it is done.
    if (viewerCall)
        m_jobWindow->setInputsEnabled(ready);
    else
        m_jobWindow->setBusyLook(!ready);
}

void MainWindow::saveFolders() {
    // The folders are a convenience: when they cannot be kept on disk they
    // last for this session, and nothing else is held up.
    QDir().mkpath(m_configFolder);
    tallowby::saveFolders(foldersFile(), m_folders);
}

double MainWindow::twipsPerPixel() const {
    double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return 1440.0 / dpi;
}

QRect MainWindow::placement() const {
    return geometry();
}

Qt::WindowStates MainWindow::placementState() const {
    return windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
}

void MainWindow::setPlacement(const QRect& geometry, Qt::WindowStates state) {
    if (geometry.width() > 0 && geometry.height() > 0) setGeometry(geometry);
    if (state & Qt::WindowMinimized)
        setWindowState(Qt::WindowMinimized);
    else if (state & Qt::WindowMaximized)
        setWindowState(Qt::WindowMaximized);
    else
        setWindowState(Qt::WindowNoState);
    // The job window fits the restored window as it fitted the first one,
    // once the window system has given the window its size.
    m_refitJob = true;
    m_layoutTimer->start();
}

void MainWindow::showJobWindow() {
    showChild(m_jobSub, true);
}

int MainWindow::execModal(QDialog& dialog) {
    return dialog.exec();
}

void MainWindow::showSummary(const RunSummary& values) {
    SummaryDialog summary(values, this);
    summary.onViewResult = [this](const QString& output) {
        // A job may name its output relative to where it runs; the folder
        // remembered for the next start is the absolute one. A database
        // server's table has no folder: the remembered one stays.
        if (!isDatabaseUri(output)) {
            QFileInfo info(output);
            m_folders.viewerFolder =
                folderOfChoice(info.absoluteFilePath().toStdString(), info.fileName().toStdString());
            saveFolders();
        }
        m_viewer->openFile(output);
        showViewer();
    };
    execModal(summary);
}

void MainWindow::showProgress(double fraction, double secondsLeft) {
    if (fraction < 0) {
        m_progressBar->setVisible(false);
        m_timeLeftLabel->setVisible(false);
        return;
    }
    m_progressBar->setVisible(true);
    m_progressBar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
    m_progressBar->setFormat(QString::number(fraction * 100, 'f', 1) + " %");
    m_timeLeftLabel->setVisible(true);
    if (secondsLeft < 0) {
        m_timeLeftLabel->setText("");
    } else {
        long s = static_cast<long>(secondsLeft + 0.5);
        m_timeLeftLabel->setText(QString("%1:%2:%3 left")
                                     .arg(s / 3600)
                                     .arg((s % 3600) / 60, 2, 10, QChar('0'))
                                     .arg(s % 60, 2, 10, QChar('0')));
    }
}

// ---- commands and views -----------------------------------------------------------------

void MainWindow::showChild(QMdiSubWindow* sub, bool shown) {
    if (shown) {
        sub->show();
        sub->widget()->show();
        m_mdi->setActiveSubWindow(sub);
    } else {
        sub->hide();
    }
}

void MainWindow::setTaskStates(bool project, bool loadFromFile) {
    CommandBand* mTask = m_commands->band("mTask");
    if (!mTask) return;
    for (const char* key : {"mNewPrj", "mLoadPrj", "mSavePrj"})
        if (CommandTool* t = mTask->tool(key)) t->setEnabled(project);
    if (CommandTool* t = mTask->tool("mLoadFromFile")) t->setEnabled(loadFromFile);
}

void MainWindow::enterView(View v) {
    m_view = v;
    switch (v) {
    case View::Job:
        setTaskStates(true, false);
        showChild(m_jobSub, true);
        showChild(m_viewerSub, false);
        showChild(m_introSub, false);
        break;
    case View::Viewer:
        setTaskStates(false, true);
        showChild(m_jobSub, false);
        showChild(m_viewerSub, true);
        showChild(m_introSub, false);
        if (!m_viewer->viewStatus().isEmpty()) setStatusText(m_viewer->viewStatus());
        break;
    case View::Introduction:
        setTaskStates(false, false);
        showChild(m_jobSub, false);
        showChild(m_viewerSub, false);
        showChild(m_introSub, true);
        break;
    }
}

void MainWindow::showChildBand(const char* key) {
    CommandBand* tbar = m_commands->band("tbar");
    if (!tbar) return;
    CommandBand* child = tbar->childBand(key);
    if (child && tbar->currentChildBand() != child) tbar->setCurrentChildBand(child);
}

void MainWindow::showJobView() {
    enterView(View::Job);
    showChildBand("mParse");
}

void MainWindow::showViewer() {
    enterView(View::Viewer);
    showChildBand("mView");
}

void MainWindow::showIntroduction() {
    enterView(View::Introduction);
    showChildBand("mHelp");
}

void MainWindow::newProject() {
    // Resets the job window without showing it: the view stays as it is.
    m_jobWindow->clearJob();
}

void MainWindow::saveProject() {
    std::optional<FileChoice> choice =
        m_dialogs.save({"Save Project", "", QString::fromStdString(m_folders.projectSaveFolder),
                        "Tallowby Project File (*.mqp)|*.mqp", FileDialogOption::ConfirmOverwrite});
    if (!choice || choice->path.isEmpty()) return;
    m_folders.projectSaveFolder = folderOfChoice(choice->path.toStdString(), choice->fileTitle.toStdString());
    saveFolders();
    m_jobWindow->saveProject(choice->path);
}

void MainWindow::loadProject() {
    std::optional<FileChoice> choice = m_dialogs.open(
        {"Load Project", "", QString::fromStdString(m_folders.projectLoadFolder),
         "Tallowby Project File (*.mqp)|*.mqp|All Files (*.*)|*.*", FileDialogOption::MustExist});
    if (!choice || choice->path.isEmpty()) return;
    m_folders.projectLoadFolder = folderOfChoice(choice->path.toStdString(), choice->fileTitle.toStdString());
    saveFolders();
    m_jobWindow->loadProject(choice->path);
}

void MainWindow::loadFromFile() {
    // The file loads into the viewer; the view stays as it is.
    m_viewer->loadFromFile();
}

void MainWindow::showAbout() {
    // A new box each time, filled as it opens.
    AboutDialog about(*m_links, this);
    execModal(about);
}

void MainWindow::onBandChanged(CommandBand* band) {
    if (!band) return;
    const QString key = band->key();
    if (key == "mParse")
        enterView(View::Job);
    else if (key == "mView")
        enterView(View::Viewer);
    else if (key == "mHelp")
        setTaskStates(false, false);
}

} // namespace tallowby
