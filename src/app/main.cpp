#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include "app/ui/MainWindow.h"
#include "app/ui/QtServices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tallowby");

    const QString argumentText = tallowby::argumentTextOf(QCoreApplication::arguments());

    tallowby::QtPrompter prompter;
    tallowby::QtFileDialogs dialogs;
    tallowby::QtProcessControl process;
    tallowby::SteadyClock clock;
    tallowby::FileInstanceLock lock;
    tallowby::LocalSocketFileRelay relay;
    // The remembered folders are the user's own: an installed program's
    // folder is not writable by its user.
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    tallowby::MainWindow window(prompter, dialogs, process, clock, lock, configFolder);
    prompter.setParent(&window);
    dialogs.setParent(&window);
    window.setFileRelay(&relay);
    if (!window.start(argumentText)) return 0;
    window.show();
    // A relaunched copy carries on with its job, and a file named on the
    // command line opens, once the window is up.
    QTimer::singleShot(0, &window, [&window] { window.finishStart(); });
    return app.exec();
}
