/*
 * Adapts the program's service interfaces to Qt and the operating system: modal message and choice
 * boxes, file dialogs fed a pipe-separated filter, relaunching this executable with an optional
 * secret passed through its environment, an immediate exit, a monotonic clock, and single-instance
 * support. The instance lock and the file relay both sit under userRuntimeFile, so the copy
 * holding the lock is the one that listens on the socket. A later start calls send instead. The
 * listener answers "ok" first and only then queues the path for its receiver on the event loop.
 */
#include "app/ui/QtServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace tallowby {

Prompter::Answer QtPrompter::message(const QString& text, Buttons buttons, Icon icon, const QString& title) {
    QMessageBox box(m_parent);
    // An empty title falls back to the product name.
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Tallowby") : title);
    QString shown = text;
    // Text with CRLF line ends is reduced to plain LF before it is shown.
    shown.replace("\r\n", "\n");
    box.setText(shown);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default, so pressing Enter answers Yes.
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    int result = box.exec();
    // Only an explicit Yes counts as Yes, so Escape or closing the window maps to No; an OK-only
    // box always reports Ok whatever exec returned.
    if (buttons == Buttons::YesNo) return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

std::optional<int> QtPrompter::choose(const QString& title, const QString& text, const QStringList& items) {
    bool ok = false;
    // The list starts at item 0 and is not editable; ok stays false when the user cancels.
    const QString chosen = QInputDialog::getItem(m_parent, title, text, items, 0, false, &ok);
    if (!ok) return std::nullopt;
    // The index is found again by text, so with duplicate items the first equal entry wins; a miss
    // (-1) becomes nullopt.
    const int index = static_cast<int>(items.indexOf(chosen));
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

QString QtFileDialogs::qtFilter(const QString& filter) {
    // Walks label/pattern pairs, e.g. "Text (*.txt)|*.txt;*.log|All|*.*" becomes "Text (*.txt
    // *.log);;All (*.*)". An unpaired trailing label is dropped, and an empty filter gives an
    // empty string.
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // A label that already carries its own "(...)" is cut back to the text before it, so the
        // patterns are not listed twice.
        out << (label.contains('(') ? label.section('(', 0, 0).trimmed() : label) + " (" + patterns + ")";
    }
    return out.join(";;");
}

namespace {
std::optional<FileChoice> choice(const QString& path) {
    // An empty path is what a cancelled dialog returns.
    if (path.isEmpty()) return std::nullopt;
    return FileChoice{path, QFileInfo(path).fileName()};
}
} // namespace

std::optional<FileChoice> QtFileDialogs::open(const FileDialogRequest& r) {
    // With no initial folder the suggested file name is dropped too, and Qt picks its own start
    // location.
    QString start = r.initialFolder.isEmpty() ? QString() : QDir(r.initialFolder).filePath(r.fileName);
    QString path = QFileDialog::getOpenFileName(m_parent, r.title, start, qtFilter(r.filter));
    // The dialog itself only offers existing files (MustExist).
    return choice(path);
}

std::optional<FileChoice> QtFileDialogs::save(const FileDialogRequest& r) {
    QString start = r.initialFolder.isEmpty() ? QString() : QDir(r.initialFolder).filePath(r.fileName);
    QFileDialog::Options options;
    // Qt asks before overwriting by default, so the flag works in reverse: the question is turned
    // off unless the request asks for it.
    if (!r.options.testFlag(FileDialogOption::ConfirmOverwrite)) options |= QFileDialog::DontConfirmOverwrite;
    QString path =
        QFileDialog::getSaveFileName(m_parent, r.title, start, qtFilter(r.filter), nullptr, options);
    return choice(path);
}

namespace {
// The new process's environment, which only its own user can read.
constexpr char kHandedSecretVariable[] = "TALLOWBY_HANDED_SECRET";
} // namespace

bool QtProcessControl::startSelf(const QString& argumentText, const QString& secret) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({argumentText});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited secret is always removed first, so an empty secret never passes on a stale
    // value from this process's environment.
    environment.remove(kHandedSecretVariable);
    if (!secret.isEmpty()) environment.insert(kHandedSecretVariable, secret);
    process.setProcessEnvironment(environment);
    // False when the program could not be started; the child outlives this QProcess object.
    return process.startDetached();
}

QString QtProcessControl::takeHandedSecret() {
    const QString secret = qEnvironmentVariable(kHandedSecretVariable);
    // Because the variable is removed, a second call returns an empty string.
    qunsetenv(kHandedSecretVariable); // not passed on to any process this one starts
    return secret;
}

void QtProcessControl::exitNow(int status) {
    // _exit skips atexit handlers, static destructors and stdio flushing, so every C stream is
    // flushed by hand first.
    std::fflush(nullptr);
    ::_exit(status);
}

double SteadyClock::seconds() {
    using namespace std::chrono;
    // Seconds on the steady clock as a double; only differences between two calls mean anything,
    // and the value never goes backwards.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QString userRuntimeFile(const QString& baseName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // RuntimeLocation can come back empty where the platform has no such folder.
    if (folder.isEmpty()) folder = QDir::tempPath();
    // The user's number keeps two users apart also where the folder is shared.
    return QDir(folder).filePath(QString("%1-%2").arg(baseName).arg(static_cast<unsigned long>(getuid())));
}

bool FileInstanceLock::acquire(bool relaunched) {
    // Each call replaces the previous QLockFile, whose destructor releases any lock it held.
    m_lock = std::make_unique<QLockFile>(userRuntimeFile("tallowby.lock"));
    // A relaunched copy starts while the copy that handed over is ending:
    // it waits a moment for the lock and goes on without it if need be.
    if (relaunched) {
        // The result is ignored here; held() reports afterwards whether the lock was obtained
        // within the 3000 ms.
        m_lock->tryLock(3000);
        return true;
    }
    // A single attempt without waiting; false while another process holds the lock.
    return m_lock->tryLock(0);
}

bool FileInstanceLock::held() const {
    // False before acquire and after a failed attempt.
    return m_lock && m_lock->isLocked();
}

namespace {
constexpr qint64 kLongestPath = 64 * 1024; // a line longer than this is no path
const QByteArray kTaken = "ok\n";
} // namespace

LocalSocketFileRelay::LocalSocketFileRelay(const QString& name, int timeoutMs)
    : m_name(name.isEmpty() ? userRuntimeFile("tallowby.socket") : name), m_timeoutMs(timeoutMs) {}

LocalSocketFileRelay::~LocalSocketFileRelay() = default;

bool LocalSocketFileRelay::listen(Receiver receiver) {
    m_receiver = std::move(receiver);
    m_server = std::make_unique<QLocalServer>();
    // Only processes of the same user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A copy that crashed (or ended through _exit) leaves its socket file,
    // which would make listen() fail with "address in use".
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name)) {
        // m_server stays null after a failure, so no path can ever reach the receiver.
        m_server.reset();
        return false;
    }
    QLocalServer* server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        // Drained in a loop because one signal may stand for several pending connections; each
        // socket deletes itself once disconnected.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) {
                    // Without a complete line the bytes wait in the buffer; more than kLongestPath
                    // without a newline ends the connection instead of letting the buffer grow.
                    if (socket->bytesAvailable() > kLongestPath) socket->abort();
                    return;
                }
                QByteArray line = socket->readLine(kLongestPath);
                // Removes the trailing newline.
                line.chop(1);
                // The answer is written and flushed before the receiver runs, so the sender's
                // send() returns true without waiting on what the path leads to.
                socket->write(kTaken);
                socket->flush();
                socket->disconnectFromServer();
                const QString path = QString::fromUtf8(line);
                // An empty line is acknowledged but never delivered.
                if (path.isEmpty()) return;
                // Acted on once this call has unwound: opening the file may
                // show a modal box.
                QTimer::singleShot(0, m_server.get(), [this, path] {
                    if (m_receiver) m_receiver(path);
                });
            });
        }
    });
    return true;
}

bool LocalSocketFileRelay::send(const QString& path) {
    // One deadline covers connecting, writing and the reply, so the whole exchange takes at most
    // m_timeoutMs (3000 by default).
    QDeadlineTimer deadline(m_timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // Fails here when no copy is listening on m_name.
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
    QByteArray answer;
    // The reply may arrive in pieces; reading goes on until a newline shows up or time runs out.
    while (!answer.contains('\n')) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        answer += socket.readAll();
    }
    // Any reply other than one beginning "ok\n" counts as not taken.
    return answer.startsWith(kTaken);
}

} // namespace tallowby
