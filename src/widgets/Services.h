#pragma once
// What the windows ask of the platform, behind small interfaces so tests can
// script them: message boxes, the file dialog, starting a process, ending
// this one, and the clock.

#include <QFlags>
#include <QString>
#include <QStringList>
#include <optional>

namespace tallowby {

// What the main window's commands are open to. Busy with a job run, the
// commands, the job's inputs and PARSE are out of reach and STOP shows; busy
// with a viewer's load, the same but without STOP, since there is no job to
// stop.
enum class CommandState { Ready, JobBusy, ViewerBusy };

// The status line's lamp alone, for short busy spells that leave the
// commands as they are.
enum class Lamp { Ready, Busy };

class Prompter {
  public:
    enum class Buttons { Ok, YesNo };
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Answer { Ok, Yes, No };
    virtual ~Prompter() = default;
    // A modal message box; title empty means the application's title "Tallowby".
    virtual Answer message(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                           const QString& title = QString()) = 0;
    // Lets the user pick one of the items (its index); nothing when the user
    // cancelled, or where nobody can be asked.
    virtual std::optional<int> choose(const QString& /*title*/, const QString& /*text*/,
                                      const QStringList& /*items*/) {
        return std::nullopt;
    }
};

enum class FileDialogOption {
    ConfirmOverwrite = 1, // ask before replacing an existing file
    MustExist = 2,        // only an existing file can be chosen
};
Q_DECLARE_FLAGS(FileDialogOptions, FileDialogOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileDialogOptions)

// One request to the shared file dialog. The filter uses the
// "Label (*.a)|*.a|Label 2|*.b" form.
struct FileDialogRequest {
    QString title;
    QString fileName;
    QString initialFolder;
    QString filter;
    FileDialogOptions options;
};

struct FileChoice {
    QString path;      // the full path
    QString fileTitle; // the file's name without folder
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Nothing when the user cancelled.
    virtual std::optional<FileChoice> open(const FileDialogRequest& request) = 0;
    virtual std::optional<FileChoice> save(const FileDialogRequest& request) = 0;
};

class ProcessControl {
  public:
    virtual ~ProcessControl() = default;
    // Starts the program's own executable with the argument text, without
    // waiting. A secret (an output URI with its password) goes to the new
    // process outside its arguments, which any user of the machine may
    // list: the new process takes it with takeHandedSecret().
    virtual bool startSelf(const QString& argumentText, const QString& secret = {}) = 0;
    // What the process that started this one handed over as its secret;
    // empty when none, and after the first call.
    virtual QString takeHandedSecret() = 0;
    // Ends this process at once; does not return in the program.
    [[noreturn]] virtual void exitNow(int status) = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds on a steady clock; only differences are used.
    virtual double seconds() = 0;
};

} // namespace tallowby
