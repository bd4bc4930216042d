#pragma once
// The program's own implementations of the platform services: Qt message
// boxes and file dialogs, starting this executable again, ending the
// process, a steady clock, the lock that keeps one copy running, and the
// relay over which a later start passes its file to that copy.

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

#include "widgets/Services.h"

class QLocalServer;
class QWidget;

namespace tallowby {

class QtPrompter : public Prompter {
  public:
    explicit QtPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    Answer message(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
    std::optional<int> choose(const QString& title, const QString& text, const QStringList& items) override;

  private:
    QWidget* m_parent;
};

class QtFileDialogs : public FileDialogs {
  public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    std::optional<FileChoice> open(const FileDialogRequest& request) override;
    std::optional<FileChoice> save(const FileDialogRequest& request) override;
    // "Label (*.a)|*.a|All|*.*" as Qt's "Label (*.a);;All (*.*)".
    static QString qtFilter(const QString& filter);

  private:
    QWidget* m_parent;
};

class QtProcessControl : public ProcessControl {
  public:
    bool startSelf(const QString& argumentText, const QString& secret = {}) override;
    QString takeHandedSecret() override;
    void exitNow(int status) override;
};

class SteadyClock : public Clock {
  public:
    double seconds() override;
};

// A file of this user's in the runtime folder (private to the user, and
// emptied at logout), where the running copy keeps its lock and its relay.
QString userRuntimeFile(const QString& baseName);

// One running copy per user; a relaunched copy takes the lock over from the
// copy that is ending.
class InstanceLock {
  public:
    virtual ~InstanceLock() = default;
    // False when another copy holds the lock (never for a relaunched copy).
    virtual bool acquire(bool relaunched) = 0;
    // This process holds the lock (a relaunched copy may have gone on without it).
    virtual bool held() const { return true; }
};

// The lock file sits in the runtime folder beside the relay's socket, so the
// copy that holds the one may claim the other.
class FileInstanceLock : public InstanceLock {
  public:
    bool acquire(bool relaunched) override;
    bool held() const override;

  private:
    std::unique_ptr<QLockFile> m_lock;
};

// Passes a file named to a later start (a file manager's "Open with", a
// double-clicked project) to the copy that runs, which opens it.
class FileRelay {
  public:
    using Receiver = std::function<void(const QString& path)>;
    virtual ~FileRelay() = default;
    // The running copy: every path a later start sends reaches receiver, on
    // a later turn of the event loop. False when none can arrive.
    virtual bool listen(Receiver receiver) = 0;
    // A later start: passes an absolute path to the running copy. False when
    // no copy took it in time.
    virtual bool send(const QString& path) = 0;
};

// The relay over a local socket of the user's: the path goes as one line of
// UTF-8 and the running copy answers "ok" before it acts on it, so a modal
// box there does not keep the sender waiting.
class LocalSocketFileRelay : public FileRelay {
  public:
    // name: the socket (a path); empty for this user's in the runtime folder.
    explicit LocalSocketFileRelay(const QString& name = QString(), int timeoutMs = 3000);
    ~LocalSocketFileRelay() override;
    // Only for the holder of the instance lock: a socket file left behind by
    // a copy that ended without closing it is taken over.
    bool listen(Receiver receiver) override;
    bool send(const QString& path) override;
    QString name() const { return m_name; }

  private:
    QString m_name;
    int m_timeoutMs;
    std::unique_ptr<QLocalServer> m_server;
    Receiver m_receiver;
};

} // namespace tallowby
