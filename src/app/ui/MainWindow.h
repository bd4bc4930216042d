#pragma once
// The main window: command bar, status line and lamp, the three child
// windows and their views, the services the other windows call, start-up
// (single copy, or a relaunched one continuing a job) and shutdown.

#include <QMainWindow>
#include <QPixmap>
#include <QStringList>
#include <memory>
#include <string>

#include "job/RememberedFolders.h"
#include "job/ui/JobWindow.h"
#include "viewer/ui/ViewerWindow.h"
#include "widgets/Services.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QDialog;
class QTimer;

namespace tallowby {

class CommandBand;
class CommandBar;
class CommandTool;
class FileRelay;
class InstanceLock;
class IntroView;
class LinkOpener;
class ViewerWindow;

// The argument text of a process started with these arguments (the
// program's name first): what follows the name, the arguments joined by
// blanks, as the relaunch line and "tallowby FILE" arrive.
QString argumentTextOf(const QStringList& arguments);

class MainWindow : public QMainWindow, public JobWindowHost, public ViewerHost {
    Q_OBJECT
  public:
    // configFolder: where the remembered folders (dir.dat) are kept; links:
    // what opens the about box's links (the desktop's browser and mail
    // program when none is given).
    MainWindow(Prompter& prompter, FileDialogs& dialogs, ProcessControl& process, Clock& clock,
               InstanceLock& lock, const QString& configFolder, LinkOpener* links = nullptr,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where a later start's file comes from and where this start's file
    // goes when another copy runs; set before start(). Without one, a later
    // start only says that the program runs.
    void setFileRelay(FileRelay* relay) { m_relay = relay; }

    // Start-up with the program's argument text; false when this process
    // must end because another copy runs (its file, if any, handed to that
    // copy).
    bool start(const QString& argumentText);
    // Once the window shows: a relaunched process hands its argument text to
    // the job window; an argument naming a file opens it.
    void finishStart();
    bool relaunched() const { return m_relaunched; }

    // Opens a file as the user would: a project (.mqp) into the job window,
    // which comes forward, any other file into the viewer. For the command
    // line and drops.
    void openFile(const QString& path);
    // A file passed on by a later start: the window comes forward and opens
    // it, unless a job runs (the user is told the file was left alone).
    void receiveFile(const QString& path);

    // Services of the other windows.
    void setStatusText(const QString& text) override;
    void setCommandState(CommandState state) override;
    void setLamp(Lamp lamp) override;
    void quit() override;
    FileDialogs& fileDialogs() override { return m_dialogs; }
    RememberedFolders& folders() override { return m_folders; }
    void saveFolders() override;
    QRect placement() const override;
    Qt::WindowStates placementState() const override;
    void setPlacement(const QRect& geometry, Qt::WindowStates state) override;
    void showJobWindow() override;
    void showSummary(const RunSummary& values) override;
    void showProgress(double fraction, double secondsLeft) override;
    void finishRunningOutput() override;

    enum class View { Job, Viewer, Introduction };
    View view() const { return m_view; }
    bool lampIsGreen() const { return m_lampGreen; }
    JobWindow* jobWindow() const { return m_jobWindow; }
    ViewerWindow* viewer() const { return m_viewer; }
    // Layout passes run so far (one per burst of resizes).
    int layoutPasses() const { return m_layoutPasses; }

  public slots:
    // The views: the job window, the viewer, the introduction.
    void showJobView();
    void showViewer();
    void showIntroduction();
    void newProject();
    void loadProject();
    void saveProject();
    void loadFromFile();
    void showAbout();

  private slots:
    void onBandChanged(tallowby::CommandBand* band);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Shows a modal dialog; tests replace it.
    virtual int execModal(QDialog& dialog);

  private:
    void buildCommandBar();
    // The file named by the argument text, or empty when it names none.
    QString fileArgument() const;
    // Fits the viewer and the introduction to the room beside the side
    // strip; the job window keeps its designed size.
    void layoutViews();
    // The frame at its designed size, no larger than the work area, centred in it.
    void placeFrame();
    // The window's size at start-up, with its frame and without.
    QSize startFrameSize() const;
    QSize startClientSize() const;
    // The job window at its designed size, or the room there is.
    void fitJobWindow();
    void enterView(View v);
    // Makes the side strip show the child band of that key.
    void showChildBand(const char* key);
    // The Task menu's commands as a view leaves them (other bands keep theirs).
    void setTaskStates(bool project, bool loadFromFile);
    std::string foldersFile() const;
    void showChild(QMdiSubWindow* sub, bool shown);
    double twipsPerPixel() const;

    Prompter& m_prompter;
    FileDialogs& m_dialogs;
    ProcessControl& m_process;
    Clock& m_clock;
    InstanceLock& m_lock;
    FileRelay* m_relay = nullptr;
    QString m_configFolder;
    QString m_argumentText;
    bool m_relaunched = false;
    RememberedFolders m_folders;
    View m_view = View::Job;
    bool m_lampGreen = true;
    CommandState m_commandState = CommandState::Ready;
    QPixmap m_lampPictures[2]; // 0 red (busy), 1 green (ready)

    CommandBar* m_commands = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_lamp = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_timeLeftLabel = nullptr;
    JobWindow* m_jobWindow = nullptr;
    ViewerWindow* m_viewer = nullptr;
    IntroView* m_intro = nullptr;
    QMdiArea* m_mdi = nullptr;
    QMdiSubWindow* m_jobSub = nullptr;
    QMdiSubWindow* m_viewerSub = nullptr;
    QMdiSubWindow* m_introSub = nullptr;
    bool m_fitted = false;
    QTimer* m_layoutTimer = nullptr;
    int m_layoutPasses = 0;
    std::unique_ptr<LinkOpener> m_ownLinks;
    LinkOpener* m_links = nullptr;
    bool m_framePlaced = false;
    bool m_refitJob = false; // the window got its start-up size anew: fit the job window once more
};

} // namespace tallowby
