#pragma once
// The job window: one extraction job, from PARSE through the kind check,
// the hand-over to a fresh process, the restored job and the run itself,
// with its progress, STOP and the run summary.

#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>

#include "job/Job.h"
#include "job/JobRunner.h"
#include "job/RememberedFolders.h"
#include "job/RunSummary.h"
#include "widgets/Services.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tallowby {

class CommandBar;
class CommandTool;

// What the job window asks of the main window.
class JobWindowHost {
  public:
    virtual ~JobWindowHost() = default;
    virtual void setStatusText(const QString& text) = 0;
    // Ready or busy: the lamp, the commands and the job window's look.
    virtual void setCommandState(CommandState state) = 0;
    // Closes the windows and ends the process (returns only under test).
    virtual void quit() = 0;
    virtual FileDialogs& fileDialogs() = 0;
    virtual RememberedFolders& folders() = 0;
    virtual void saveFolders() = 0;
    // The main window's geometry in pixels and its state, which a hand-over
    // carries to the new process.
    virtual QRect placement() const = 0;
    virtual Qt::WindowStates placementState() const = 0;
    virtual void setPlacement(const QRect& geometry, Qt::WindowStates state) = 0;
    // Shows the job window (the job view).
    virtual void showJobWindow() = 0;
    // The run summary, modal.
    virtual void showSummary(const RunSummary& values) = 0;
    // Beside the status text: share of the dump read (0..1, negative hides) and seconds left (negative:
    // unknown).
    virtual void showProgress(double fraction, double secondsLeft) = 0;
};

// The check and the run go on a thread of their own; the window hears of
// their end through its event loop, reads their progress on its timer, and
// stops or pauses them through the runner.
class JobWindow : public QWidget {
    Q_OBJECT
  public:
    JobWindow(JobWindowHost& host, Prompter& prompter, ProcessControl& process, Clock& clock,
              QWidget* parent = nullptr);
    ~JobWindow() override;

    // The job as the controls hold it, and back.
    JobSettings settings() const;
    void applySettings(const JobSettings& job);
    // A new, empty job: content dump, no paths, no filter or split, no
    // fields. The field tools are left as they were.
    void clearJob();

    // Writes the job to a project file; false after telling the user why not.
    bool saveProject(const QString& path);
    // Reads a project file into the window. A file that is not a project
    // ("unknown file format!") changes nothing.
    bool loadProject(const QString& path);

    // Restores a job handed over by another process and acts on its reason.
    void resumeJob(const QString& line);
    // The extraction run of the job as it stands.
    void runExtraction();

    // The run result values of the most recent check or run.
    const RunSummary& summary() const { return m_summary; }
    // The counts of the running check or run, or of the last one.
    RunCounts currentCounts() const { return m_runner.progress().counts; }
    // Stops a running check or run and waits for its end: every row counted
    // is on disk and the last line is whole. For a process about to end.
    void finishOutput();
    // A kind check or run goes on.
    bool isRunning() const { return m_phase != Phase::Idle; }
    // Busy or ready look: the inputs frame and the STOP frame.
    void setBusyLook(bool busy);
    // The inputs and PARSE alone, while another window is busy: no STOP.
    void setInputsEnabled(bool enabled);
    // True once this process has handed its job over (the program has ended by then).
    bool handedOver() const { return m_handedOver; }

    // The status line and the bar from the run's counts (the 500 ms timer).
    void refreshProgress();

  public slots:
    void parse();
    void stop();
    void browseDump();
    void browseOutput();

  private slots:
    void maskOutputPassword();
    void onKindChanged();
    void onFieldRowChanged();
    // The field tools.
    void loadDefaultFields();
    void addField();
    void editField();
    void deleteField();
    void moveFieldUp();
    void moveFieldDown();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // resumeJob with the output as it was typed, password included (the
    // line has it masked); empty when there is none.
    void resumeJob(const QString& line, const std::string& handedOutput);
    // The DPI at which the relaunch line's twips are pixels.
    double logicalDpi() const;
    // The file type list's selection.
    DumpKind dumpKind() const;
    void setDumpKind(DumpKind kind);
    void handOver(const std::string& reason);
    void onCheckEnded(const JobRunner::CheckResult& result);
    void onExtractionEnded(const JobRunner::ExtractionResult& result);
    void showRunError(const JobRunner::Failure& failure, bool extraction);
    enum class Phase { Idle, Checking, Extracting };
    // The window turns busy and the work goes on a thread of its own.
    void startWorker(Phase phase, std::function<void()> work);
    void endWorker();
    void moveFieldRow(int delta);
    void setFieldRows(const FieldList& fields);
    FieldList fieldRows() const;

    JobWindowHost& m_host;
    Prompter& m_prompter;
    ProcessControl& m_process;
    Clock& m_clock;

    QFrame* m_inputsFrame = nullptr;
    QListWidget* m_kindList = nullptr;
    QLineEdit* m_dumpEdit = nullptr;
    QLineEdit* m_outputEdit = nullptr;
    std::string m_typedOutput; // the output as typed: a URI's password the field shows as "***"
    QLineEdit* m_filterEdit = nullptr;
    QLineEdit* m_splitEdit = nullptr;
    QCheckBox* m_repairCheck = nullptr;
    QPushButton* m_browseDumpButton = nullptr;
    QPushButton* m_browseOutputButton = nullptr;
    QLabel* m_filterLabel = nullptr;
    QTableWidget* m_fieldGrid = nullptr;
    CommandBar* m_fieldCommands = nullptr; // band "fxField"
    QPushButton* m_parseButton = nullptr;
    QFrame* m_stopFrame = nullptr;
    QPushButton* m_stopButton = nullptr;
    QTimer* m_progressTimer = nullptr;

    double m_startTime = 0;
    JobRunner m_runner;
    std::thread m_worker; // the running check or run
    Phase m_phase = Phase::Idle;
    bool m_stopAsked = false; // STOP confirmed: the hand-over follows the run's end
    bool m_closing = false;   // the process ends: nothing follows the run's end
    RunSummary m_summary;
    bool m_handedOver = false;
};

} // namespace tallowby
