#pragma once
// The viewer's surroundings for its tests: the main window's calls, its file
// dialogs and its questions, recorded and answered as each test scripts.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "job/RememberedFolders.h"
#include "viewer/ui/ViewerWindow.h"
#include "widgets/Services.h"

namespace tallowby::test {

// A call of the host's: a command state, or the lamp alone.
using State = QString;

struct FakeDialogs : FileDialogs {
    std::optional<FileChoice> next;
    QList<FileDialogRequest> requests;
    std::optional<FileChoice> open(const FileDialogRequest& r) override {
        requests << r;
        return next;
    }
    std::optional<FileChoice> save(const FileDialogRequest& r) override {
        requests << r;
        return next;
    }
};

struct FakePrompter : Prompter {
    QStringList texts;
    QStringList questions;      // the text of every choice asked
    QList<QStringList> choices; // its items
    std::optional<int> pick;    // the answer to them
    Answer message(const QString& text, Buttons, Icon, const QString&) override {
        texts << text;
        return Answer::Ok;
    }
    std::optional<int> choose(const QString&, const QString& question, const QStringList& items) override {
        questions << question;
        choices << items;
        return pick;
    }
};

struct FakeHost : ViewerHost {
    QStringList status;
    QList<State> states;
    int folderWrites = 0;
    int outputsFinished = 0;
    FakeDialogs dialogs;
    RememberedFolders remembered;
    // Runs inside a busy call, as an event pumped during a load or a page would.
    std::function<void(bool ready, bool lampOnly)> duringStateChange;

    void setStatusText(const QString& t) override { status << t; }
    void setCommandState(CommandState state) override {
        const bool ready = state == CommandState::Ready;
        states << (ready ? "ready" : state == CommandState::ViewerBusy ? "viewer busy" : "job busy");
        if (duringStateChange) duringStateChange(ready, false);
    }
    void setLamp(Lamp lamp) override {
        states << (lamp == Lamp::Ready ? "lamp ready" : "lamp busy");
        if (duringStateChange) duringStateChange(lamp == Lamp::Ready, true);
    }
    FileDialogs& fileDialogs() override { return dialogs; }
    RememberedFolders& folders() override { return remembered; }
    void saveFolders() override { ++folderWrites; }
    void showProgress(double, double) override {}
    void finishRunningOutput() override { ++outputsFinished; }
};

} // namespace tallowby::test
