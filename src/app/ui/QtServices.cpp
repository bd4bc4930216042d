#include "QtServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace tallowby {

Prompter::Answer QtPrompter::message(const QString& text, Buttons buttons, Icon icon, const QString& title) {
    QMessageBox box(m_parent);
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Tallowby") : title);
    QString shown = text;
    shown.replace("\r\n", "\n");
    box.setText(shown);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    int result = box.exec();
    if (buttons == Buttons::YesNo) return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

std::optional<int> QtPrompter::choose(const QString& title, const QString& text, const QStringList& items) {
    bool ok = false;
    const QString chosen = QInputDialog::getItem(m_parent, title, text, items, 0, false, &ok);
    if (!ok) return std::nullopt;
    const int index = static_cast<int>(items.indexOf(chosen));
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

QString QtFileDialogs::qtFilter(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << (label.contains('(') ? label.section('(', 0, 0).trimmed() : label) + " (" + patterns + ")";
    }
    return out.join(";;");
}

namespace {
std::optional<FileChoice> choice(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return FileChoice{path, QFileInfo(path).fileName()};
}
} // namespace

std::optional<FileChoice> QtFileDialogs::open(const FileDialogRequest& r) {
    QString start = r.initialFolder.isEmpty() ? QString() : QDir(r.initialFolder).filePath(r.fileName);
    QString path = QFileDialog::getOpenFileName(m_parent, r.title, start, qtFilter(r.filter));
    // The dialog itself only offers existing files (flag 4096).
    return choice(path);
}

std::optional<FileChoice> QtFileDialogs::save(const FileDialogRequest& r) {
    QString start = r.initialFolder.isEmpty() ? QString() : QDir(r.initialFolder).filePath(r.fileName);
    QFileDialog::Options options;
    if (!(r.flags & 2)) options |= QFileDialog::DontConfirmOverwrite;
    QString path = QFileDialog::getSaveFileName(m_parent, r.title, start, qtFilter(r.filter), nullptr, options);
    return choice(path);
}

bool QtProcessControl::startSelf(const QString& argumentText) {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {argumentText});
}

void QtProcessControl::exitNow(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

double SteadyClock::seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool FileInstanceLock::acquire(bool relaunched) {
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(
        QString("tallowby-%1.lock").arg(static_cast<unsigned long>(getuid()))));
    // A relaunched copy starts while the copy that handed over is ending:
    // it waits a moment for the lock and goes on without it if need be.
    if (relaunched) {
        m_lock->tryLock(3000);
        return true;
    }
    return m_lock->tryLock(0);
}

} // namespace tallowby
