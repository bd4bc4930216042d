// gui_run: one extraction through the job window, as the desktop program
// runs it after a hand-over: the window shown, the extraction on its own
// thread, the window's event loop and progress timer going meanwhile. Prints the wall time, so the
// benchmark can set it beside tallowby-cli on the same dump.
//
//   gui_run structure|content DUMP OUT [FIELDS]
//
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <functional>

#include "job/ui/JobWindow.h"

using namespace tallowby;

namespace {

// A message means the run failed: the wait for its end is over.
struct SilentPrompter : Prompter {
    std::function<void()> onMessage;
    Answer message(const QString& text, Buttons, Icon, const QString&) override {
        std::fprintf(stderr, "gui_run: %s\n", qPrintable(text));
        if (onMessage) onMessage();
        return Answer::No;
    }
};
struct NoDialogs : FileDialogs {
    std::optional<FileChoice> open(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<FileChoice> save(const FileDialogRequest&) override { return std::nullopt; }
};
struct NoProcess : ProcessControl {
    bool startSelf(const QString&, const QString&) override { return false; }
    QString takeHandedSecret() override { return {}; }
    void exitNow(int status) override { std::exit(status); }
};
struct RealClock : Clock {
    double seconds() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

// The main window's part: a status line that is really set, nothing modal.
struct BenchMain : JobWindowHost {
    QString status;
    RememberedFolders remembered;
    NoDialogs dialogs;
    RunSummary summary;
    bool done = false;
    std::function<void()> onDone;
    JobWindow* window = nullptr;
    void setStatusText(const QString& t) override { status = t; }
    void setCommandState(CommandState state) override {
        if (window) window->setBusyLook(state != CommandState::Ready);
    }
    void quit() override {}
    FileDialogs& fileDialogs() override { return dialogs; }
    RememberedFolders& folders() override { return remembered; }
    void saveFolders() override {}
    QRect placement() const override { return {}; }
    Qt::WindowStates placementState() const override { return Qt::WindowNoState; }
    void setPlacement(const QRect&, Qt::WindowStates) override {}
    void showJobWindow() override {}
    void showSummary(const RunSummary& v) override {
        summary = v;
        done = true;
        if (onDone) onDone();
    }
    void showProgress(double, double) override {}
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: gui_run structure|content DUMP OUT [FIELDS]\n");
        return 2;
    }
    BenchMain main;
    SilentPrompter prompter;
    NoProcess process;
    RealClock clock;
    JobWindow window(main, prompter, process, clock);
    main.window = &window;
    window.show();
    QCoreApplication::processEvents();

    JobSettings job;
    job.dumpKind = args[1] == "structure" ? DumpKind::Structure : DumpKind::Content;
    job.dumpPath = args[2].toStdString();
    job.outputPath = args[3].toStdString();
    job.fields = defaultFields(job.dumpKind);
    if (args.size() > 4) {
        job.fields.clear();
        for (const QString& f : args[4].split(',', Qt::SkipEmptyParts))
            job.fields.push_back({f.toStdString(), ""});
    }
    window.applySettings(job);

    QEventLoop loop;
    main.onDone = [&loop] { loop.quit(); };
    prompter.onMessage = [&loop] { loop.quit(); };
    auto t0 = std::chrono::steady_clock::now();
    window.runExtraction();
    loop.exec();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!main.done) return 1;
    std::printf("rows %llu seconds %.3f\n", static_cast<unsigned long long>(main.summary.recordsFound), secs);
    return 0;
}
