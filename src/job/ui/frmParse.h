#pragma once
// The job window: one extraction job, from PARSE through the kind check,
// the hand-over to a fresh process, the restored job and the run itself,
// with its progress, STOP and the run summary.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "Handlers.h"
#include "Job.h"
#include "RememberedFolders.h"
#include "SaxReader.h"
#include "Services.h"
#include "Summary.h"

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
class MainLink {
public:
    struct Placement {
        double left = 0, top = 0, width = 0, height = 0; // twips
        int state = 0;                                   // 0 normal, 1 minimized, 2 maximized
    };
    virtual ~MainLink() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetCommandBarState(bool ready, bool lampOnly, bool viewerCall) = 0;
    // Unloads the windows and ends the process (returns only under test).
    virtual void ShutDown() = 0;
    virtual FileDialogs& cdlg() = 0;
    virtual RememberedFolders& folders() = 0;
    virtual void WriteRememberedFolders() = 0;
    virtual Placement placement() const = 0;
    virtual void setPlacement(const Placement& p) = 0;
    // Shows the job window (the job view).
    virtual void showJobWindow() = 0;
    // The run summary, modal.
    virtual void showSummary(const RunSummary& values) = 0;
    // Beside the status text: share of the dump read (0..1, negative hides) and seconds left (negative: unknown).
    virtual void showProgress(double fraction, double secondsLeft) = 0;
};

class frmParse : public QWidget, public JobLink {
    Q_OBJECT
public:
    frmParse(MainLink& main, Prompter& prompter, ProcessControl& process, Clock& clock, QWidget* parent = nullptr);
    ~frmParse() override;

    // Controls, by their program names.
    QListWidget* Lst = nullptr;
    QLineEdit* txtIn = nullptr;
    QLineEdit* txtOut = nullptr;
    QLineEdit* txtFilter = nullptr;
    QLineEdit* txtSplit = nullptr;
    QPushButton* cmd[2] = {nullptr, nullptr}; // browse: 0 input, 1 output
    QLabel* lbl[6] = {};                        // lbl[4]: the filter caption
    QTableWidget* Fxc = nullptr;
    CommandBar* Xab = nullptr; // band "fxField"
    QPushButton* cmdParse = nullptr;
    QPushButton* cmdStop = nullptr;
    QFrame* fmParse = nullptr;
    QFrame* fmStop = nullptr;
    QTimer* tmr = nullptr;

    double StartTime = 0;
    std::unique_ptr<HandlerBase> Handler;
    std::unique_ptr<SaxReader> Reader;
    std::string RelaunchLine;
    std::string FieldListText;
    int LastMouseRow = 0;

    // The run result values of the most recent check or run.
    RunSummary Sum;

    // The job as the controls hold it, and back.
    JobSettings settings() const;
    void applySettings(const JobSettings& job);

    void Canceling(std::string& xreason) override;
    void SecondLoad(const QString& line);
    void XPARSING();
    void tmr_Timer() override;
    void pumpEvents() override;
    void fxc_SelChange();
    void LoadStructureFields();
    void LoadContentFields();
    // Busy or ready look: the inputs frame and the STOP frame.
    void setBusyLook(bool busy);
    // True once this process has handed its job over (the program has ended by then).
    bool handedOver() const { return m_handedOver; }

public slots:
    void cmdParse_Click();
    void cmdStop_Click();
    void cmd_Click(int index);
    void Xab_ToolClick(tallowby::CommandTool* tool);
    void Lst_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void handOver(const std::string& reason);
    // After a parse has ended by a hand-over that could not start a new
    // process: carries on with the job here. True when it did.
    bool continueHere();
    void errorPath(std::int32_t number, const std::string& description, bool extraction);
    void release();
    void moveRow(int delta);
    void setGridRows(const FieldList& fields);
    FieldList gridFields() const;

    MainLink& m_main;
    Prompter& m_prompter;
    ProcessControl& m_process;
    Clock& m_clock;
    bool m_handedOver = false;
    std::string m_continueHere; // the relaunch line no new process took
    unsigned m_pumpCount = 0;
    double m_lastPump = 0;
};

} // namespace tallowby
