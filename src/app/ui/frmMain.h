#pragma once
// The main window: command bar, status line and lamp, the three child
// windows and their views, the services the other windows call, start-up
// (single copy, or a relaunched one continuing a job) and shutdown.

#include <QMainWindow>
#include <QPixmap>
#include <string>

#include "RememberedFolders.h"
#include "Services.h"
#include "frmParse.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QDialog;

namespace tallowby {

class CommandBand;
class CommandBar;
class CommandTool;
class InstanceLock;
class frmIntro;
class frmView;

class frmMain : public QMainWindow, public MainLink {
    Q_OBJECT
public:
    frmMain(Prompter& prompter, FileDialogs& dialogs, ProcessControl& process, Clock& clock, InstanceLock& lock,
            const QString& programFolder, QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up; false when this process must end because another copy runs.
    bool MDIForm_Load(const QString& argumentText);
    // For a relaunched process: hands the argument text to the job window.
    void continueRelaunch();
    bool relaunched() const { return m_relaunched; }

    // Services of the other windows.
    void SetStatusText(const QString& text) override;
    void SetCommandBarState(bool ready, bool lampOnly, bool viewerCall) override;
    void ShutDown() override;
    FileDialogs& cdlg() override { return m_dialogs; }
    RememberedFolders& folders() override { return m_folders; }
    void WriteRememberedFolders() override;
    Placement placement() const override;
    void setPlacement(const Placement& p) override;
    void showJobWindow() override;
    void showSummary(const RunSummary& values) override;
    void showProgress(double fraction, double secondsLeft) override;

    enum class View { Job, Viewer, Introduction };
    View view() const { return m_view; }
    bool lampIsGreen() const { return m_lampGreen; }

    CommandBar* Xab = nullptr;
    QLabel* lblStat = nullptr;
    QLabel* imgLamp = nullptr;
    QProgressBar* prgRun = nullptr;
    QLabel* lblLeft = nullptr;
    frmParse* parse = nullptr;
    frmView* viewer = nullptr;
    frmIntro* intro = nullptr;

public slots:
    void Xab_ToolClick(tallowby::CommandTool* tool);
    void Xab_ChildBandChange(tallowby::CommandBand* band);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Shows a modal dialog; tests replace it.
    virtual int execModal(QDialog& dialog);

private:
    void buildCommandBar();
    void enterView(View v);
    void setTaskStates(bool project, bool loadFromFile);
    void showChild(QMdiSubWindow* sub, bool shown);
    double twipsPerPixel() const;

    Prompter& m_prompter;
    FileDialogs& m_dialogs;
    ProcessControl& m_process;
    Clock& m_clock;
    InstanceLock& m_lock;
    QString m_programFolder;
    QString m_argumentText;
    bool m_relaunched = false;
    RememberedFolders m_folders;
    View m_view = View::Job;
    bool m_lampGreen = true;
    QPixmap m_img[2]; // 0 red (busy), 1 green (ready)
    QMdiArea* m_mdi = nullptr;
    QMdiSubWindow* m_subParse = nullptr;
    QMdiSubWindow* m_subView = nullptr;
    QMdiSubWindow* m_subIntro = nullptr;
    bool m_fitted = false;
};

} // namespace tallowby
