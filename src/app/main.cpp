#include <QApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include "QtServices.h"
#include "MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tallowby");

    // The argument text: what follows the program's name on its command line.
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QString argumentText = args.join(' ');

    tallowby::QtPrompter prompter;
    tallowby::QtFileDialogs dialogs;
    tallowby::QtProcessControl process;
    tallowby::SteadyClock clock;
    tallowby::FileInstanceLock lock;
    // The remembered folders are the user's own: an installed program's
    // folder is not writable by its user.
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    tallowby::MainWindow window(prompter, dialogs, process, clock, lock, configFolder);
    prompter.setParent(&window);
    dialogs.setParent(&window);
    if (!window.start(argumentText)) return 0;
    window.show();
    // A relaunched copy carries on with its job, and a file named on the
    // command line opens, once the window is up.
    QTimer::singleShot(0, &window, [&window] { window.finishStart(); });
    return app.exec();
}
