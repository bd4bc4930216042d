#pragma once
// The program's own implementations of the platform services: Qt message
// boxes and file dialogs, starting this executable again, ending the
// process, a steady clock, and the lock that keeps one copy running.

#include <QLockFile>
#include <memory>

#include "Services.h"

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
    bool startSelf(const QString& argumentText) override;
    void exitNow(int status) override;
};

class SteadyClock : public Clock {
public:
    double seconds() override;
};

// One running copy per user; a relaunched copy takes the lock over from the
// copy that is ending.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // False when another copy holds the lock (never for a relaunched copy).
    virtual bool acquire(bool relaunched) = 0;
};

class FileInstanceLock : public InstanceLock {
public:
    bool acquire(bool relaunched) override;

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace tallowby
