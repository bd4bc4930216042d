/*
 * Checks a CommandBar, which keeps bands of tools built from key and caption pairs and turns them
 * into a Qt menu bar, tool bars with popup menus, and a strip of tabs over tool-bar pages. Most
 * tests build the same main layout with buildMainLayout. They then either look up bands and tools
 * by key and by position, or let MainBar make the three widgets in one window and drive them with
 * QTest mouse and key events. Clicks and child-band changes come back through the toolClick and
 * childBandChange signals, which MainBar stores in order for the checks. Tests that press real
 * buttons or keys first show the window and wait for it to be exposed or active, since hidden
 * widgets take no input.
 */
#include "widgets/CommandBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <set>

using namespace tallowby;
using Kind = CommandBand::Kind;

namespace {

// The key that every separator tool uses. Tests compare a tool's key with it to decide whether
// isSeparator must hold, and connectTool on this key is expected to connect nothing.
const QString Spt = QStringLiteral("mSpt");

// A tool as plain Latin-1 text, so that band contents can be written as brace lists. The caption
// keeps its '&' access-key marks, and the bar decides per band whether to show them.
struct ToolDef {
    const char* key;
    const char* caption;
};

// Tools are added in list order, so a tool's position in its band is its index in the list. A
// repeated entry, such as a second separator, is added again as a new tool and is not merged with
// the first.
void addTools(CommandBar& bar, CommandBand* band, std::initializer_list<ToolDef> tools) {
    for (const ToolDef& t : tools)
        bar.addTool(band, QString::fromLatin1(t.key), QString::fromLatin1(t.caption));
}

// Separator entry. Its empty caption is what toolsByKeyAndPosition expects a separator's caption
// to be.
const ToolDef sep{"mSpt", ""};
// These entries are used in several bands. Each use makes a separate tool in that band, which
// sameKeyInSeveralBandsIsSeparateTools relies on.
const ToolDef newPrj{"mNewPrj", "&New Project"};
const ToolDef loadPrj{"mLoadPrj", "&Load Project"};
const ToolDef savePrj{"mSavePrj", "&Save Project"};
const ToolDef loadFromFile{"mLoadFromFile", "Load from &file"};
const ToolDef introduction{"mIntroduction", "&Introduction"};
const ToolDef about{"mAbout", "&About"};

// The main window's bands as its window lays them out.
void buildMainLayout(CommandBar& bar) {
    // The order of addBand calls fixes the band positions: menubar 0, toolbar 1, tbar 2, mFile 3,
    // mTask 4, mHelp 5, as bandsByKeyAndPosition checks. MainBar::menu later finds each popup by
    // its menu bar caption, such as "&File".
    addTools(bar, bar.addBand("menubar", "menubar", Kind::MenuBar),
             {{"mFile", "&File"}, {"mTask", "&Task"}, {"mHelp", "&Help"}});
    // Eleven tools including three separators. mLoadFromFile lands at position 7 because Parse,
    // View, a separator, the three project tools and another separator fill positions 0 to 6.
    addTools(bar, bar.addBand("toolbar", "toolbar", Kind::ToolBar),
             {{"mParse", "&Parse"},
              {"mView", "&View"},
              sep,
              newPrj,
              loadPrj,
              savePrj,
              sep,
              loadFromFile,
              sep,
              introduction,
              about});
    // tbar holds no tools of its own, only three child bands whose keys reuse tool keys. mHelp is
    // both a child band here and a top-level popup below, and the lookups must keep the two apart.
    CommandBand* tbar = bar.addBand("tbar", "tbar", Kind::ChildBands);
    addTools(bar, bar.addChildBand(tbar, "mParse", "Parse"), {newPrj, loadPrj, savePrj});
    addTools(bar, bar.addChildBand(tbar, "mView", "View"), {loadFromFile});
    addTools(bar, bar.addChildBand(tbar, "mHelp", "Help"), {introduction, about});
    // The popups hold 4, 5 and 3 tools. Added to the menu bar's 3, the tool bar's 11 and the child
    // bands' 3 + 1 + 2, this gives the 32 tools that lookupMisses expects from allTools.
    addTools(bar, bar.addBand("mFile", "File", Kind::Popup),
             {{"mParse", "&Parse"}, {"mView", "&View"}, sep, {"mExit", "E&xit"}});
    addTools(bar, bar.addBand("mTask", "Task", Kind::Popup), {newPrj, loadPrj, savePrj, sep, loadFromFile});
    addTools(bar, bar.addBand("mHelp", "Help", Kind::Popup), {introduction, sep, about});
}

// "tbar/mView" names a child band, anything else a band of the bar.
CommandBand* bandAt(const CommandBar& bar, const QString& path) {
    // "tbar/mView" splits into ["tbar", "mView"], and only the first two parts are used. If the
    // band itself is missing, the result is nullptr and childBand is never called on it.
    const QStringList parts = path.split('/');
    CommandBand* band = bar.band(parts.at(0));
    return band && parts.size() > 1 ? band->childBand(parts.at(1)) : band;
}

// A widget's actions as text: captions joined by '|', '-' for a separator.
QString shapeOf(const QList<QAction*>& actions) {
    // For the File menu this gives "&Parse|&View|-|E&xit". Captions keep their '&', so a shape
    // also tells a menu's text apart from a tool bar's stripped text.
    QStringList texts;
    for (const QAction* a : actions)
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts.join('|');
}

// The main window's bar with its three widgets in a window, recording what
// the bar reports.
struct MainBar {
    // Members are destroyed in reverse order, so the window and its widgets go before the bar.
    CommandBar bar;
    QWidget window;
    // These point into the window, which owns them as their parent. They stay null until
    // createWidgets runs, so tabs(), pages(), menu() and actionsOf need createWidgets first.
    QMenuBar* menuBar = nullptr;
    QToolBar* toolBar = nullptr;
    QWidget* strip = nullptr;
    // Both vectors record signals in the order they are emitted. Tests compare whole vectors to
    // check order and count together.
    std::vector<CommandTool*> clicks;
    std::vector<CommandBand*> changes;

    MainBar() {
        buildMainLayout(bar);
        // The bar is the context object, so both lambdas are disconnected once the bar is
        // destroyed.
        QObject::connect(&bar, &CommandBar::toolClick, &bar, [this](CommandTool* t) { clicks.push_back(t); });
        QObject::connect(&bar, &CommandBar::childBandChange, &bar,
                         [this](CommandBand* b) { changes.push_back(b); });
    }

    // Widgets are created by band key from the layout the constructor already built. Some tests
    // call this later on purpose, to check that state set on the bar before any widget existed
    // carries over to the widgets.
    void createWidgets() {
        auto* layout = new QVBoxLayout(&window);
        menuBar = bar.createMenuBar("menubar", &window);
        // setMenuBar places the menu bar above the layout's items instead of adding it as one of
        // them.
        layout->setMenuBar(menuBar);
        toolBar = bar.createToolBar("toolbar", &window);
        layout->addWidget(toolBar);
        strip = bar.createChildBandStrip("tbar", &window);
        layout->addWidget(strip);
    }

    // Returns whether the window got exposed. Callers wrap the call in QVERIFY, because mouse
    // clicks and visibility checks need a mapped window.
    bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    CommandBand* tbar() const { return bar.band("tbar"); }
    // The strip's inner widgets are found with findChild, which returns the first QTabBar or
    // QStackedWidget under the strip. The tests rely on the strip holding one of each.
    QTabBar* tabs() const { return strip->findChild<QTabBar*>(); }
    QStackedWidget* pages() const { return strip->findChild<QStackedWidget*>(); }
    // Returns null when the index is out of range or the page is not a QToolBar. Callers
    // dereference the result directly, so they only pass 0 to 2.
    QToolBar* page(int i) const { return qobject_cast<QToolBar*>(pages()->widget(i)); }

    // Matches the entry's caption including its '&', as in "&File". Returns nullptr if no entry
    // matches or the matching entry has no menu.
    QMenu* menu(const QString& title) const {
        for (QAction* a : menuBar->actions()) {
            if (a->text() == title) return a->menu();
        }
        return nullptr;
    }

    // The widget's list of actions named by "menubar", "toolbar",
    // "menu:<title>" or "page:<position>".
    QList<QAction*> actionsOf(const QString& where) const {
        // For "page:2", mid(5) leaves "2" and toInt gives 2. Unknown text gives an empty list,
        // whose shape is the empty string.
        if (where == "menubar") return menuBar->actions();
        if (where == "toolbar") return toolBar->actions();
        if (where.startsWith("menu:")) {
            QMenu* m = menu(where.mid(5));
            return m ? m->actions() : QList<QAction*>();
        }
        if (where.startsWith("page:")) return page(where.mid(5).toInt())->actions();
        return {};
    }

    // Clicks the centre of the tab's rectangle so the click lands on that tab. This needs the
    // window to be shown.
    void clickTab(int index) {
        QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(index).center());
    }
};

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies rows for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH.
class CommandBarTest : public QObject {
    Q_OBJECT
  private slots:
    void bandsByKeyAndPosition_data();
    void bandsByKeyAndPosition();
    void childBandsByKeyAndPosition_data();
    void childBandsByKeyAndPosition();
    void toolsByKeyAndPosition_data();
    void toolsByKeyAndPosition();
    void lookupMisses();
    void captionWithoutAccessKey_data();
    void captionWithoutAccessKey();
    void sameKeyInSeveralBandsIsSeparateTools_data();
    void sameKeyInSeveralBandsIsSeparateTools();

    void widgetsShowTheBands_data();
    void widgetsShowTheBands();
    void widgetActionsReportTheirTool_data();
    void widgetActionsReportTheirTool();
    void disabledToolIsNotClickable_data();
    void disabledToolIsNotClickable();
    void recalcLayoutPutsWidgetsRight();

    void currentChildBandFromProgram_data();
    void currentChildBandFromProgram();
    void userPicksChildBandByTab();
    void unavailableChildBandRefusesTheUser_data();
    void unavailableChildBandRefusesTheUser();
    void currentChildBandStaysWhenMadeUnavailable();

    void bandSizeIsItsWidgetSize();
    void widgetsAndBarOutliveEachOther_data();
    void widgetsAndBarOutliveEachOther();

    void fieldBarToolIds_data();
    void fieldBarToolIds();

    void shortcutRunsOneEnabledTool();
    void connectedToolsRunTheirSlot();
    void toolBarThatKeepsAccessKeys();
};

// ------------------------------------------------------------------- lookup

void CommandBarTest::bandsByKeyAndPosition_data() {
    // Expected data for each top-level band: its key, its position, its kind, its caption, how
    // many tools it holds and how many child bands it has.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tools");
    QTest::addColumn<int>("children");

    // Tool counts follow buildMainLayout. The tool bar's 11 includes its three separators, and
    // tbar holds 0 tools but 3 child bands.
    QTest::newRow("menubar") << "menubar" << 0 << Kind::MenuBar << "menubar" << 3 << 0;
    QTest::newRow("toolbar") << "toolbar" << 1 << Kind::ToolBar << "toolbar" << 11 << 0;
    QTest::newRow("tbar") << "tbar" << 2 << Kind::ChildBands << "tbar" << 0 << 3;
    QTest::newRow("mFile") << "mFile" << 3 << Kind::Popup << "File" << 4 << 0;
    QTest::newRow("mTask") << "mTask" << 4 << Kind::Popup << "Task" << 5 << 0;
    // Also the key of a child band of tbar: only the band itself answers.
    QTest::newRow("mHelp") << "mHelp" << 5 << Kind::Popup << "Help" << 3 << 0;
}

// Lookup by key and lookup by position must return the same band, and no top-level band has a
// parent band.
void CommandBarTest::bandsByKeyAndPosition() {
    QFETCH(QString, key);
    QFETCH(int, position);
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    QFETCH(int, tools);
    QFETCH(int, children);

    CommandBar bar;
    buildMainLayout(bar);
    // Only the six top-level bands are counted; tbar's child bands are not.
    QCOMPARE(bar.bandCount(), 6);
    CommandBand* band = bar.band(key);
    QVERIFY(band);
    QCOMPARE(bar.band(position), band);
    QCOMPARE(band->position(), position);
    QCOMPARE(band->key(), key);
    QCOMPARE(band->kind(), kind);
    QCOMPARE(band->caption(), caption);
    QCOMPARE(band->toolCount(), tools);
    QCOMPARE(band->childBandCount(), children);
    QCOMPARE(band->parentBand(), nullptr);
}

void CommandBarTest::childBandsByKeyAndPosition_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tools");

    // The tools column lists the child band's tool keys in position order, joined by '|'.
    QTest::newRow("parse") << "mParse" << 0 << "Parse"
                           << "mNewPrj|mLoadPrj|mSavePrj";
    QTest::newRow("view") << "mView" << 1 << "View"
                          << "mLoadFromFile";
    QTest::newRow("help") << "mHelp" << 2 << "Help"
                          << "mIntroduction|mAbout";
}

// A band added through addChildBand reports kind ChildBand and has tbar as its parent, while its
// position counts only among tbar's children.
void CommandBarTest::childBandsByKeyAndPosition() {
    QFETCH(QString, key);
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(QString, tools);

    CommandBar bar;
    buildMainLayout(bar);
    CommandBand* tbar = bar.band("tbar");
    CommandBand* child = tbar->childBand(key);
    QVERIFY(child);
    QCOMPARE(tbar->childBand(position), child);
    QCOMPARE(child->position(), position);
    QCOMPARE(child->parentBand(), tbar);
    QCOMPARE(child->kind(), Kind::ChildBand);
    QCOMPARE(child->caption(), caption);
    // Joining the keys in position order lets a single comparison check both membership and order.
    QStringList keys;
    for (int i = 0; i < child->toolCount(); ++i)
        keys << child->tool(i)->key();
    QCOMPARE(keys.join('|'), tools);
}

void CommandBarTest::toolsByKeyAndPosition_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");

    // The band column is a path for bandAt, so "tbar/mHelp" reaches a child band.
    QTest::newRow("menu bar entry") << "menubar"
                                    << "mHelp" << 2 << "&Help";
    QTest::newRow("tool bar") << "toolbar"
                              << "mLoadFromFile" << 7 << "Load from &file";
    // The key lookup for a repeated key is expected to give the first match. mSpt is found at
    // position 2, although the tool bar also has separators at 6 and 8.
    QTest::newRow("first of several separators") << "toolbar"
                                                 << "mSpt" << 2 << "";
    QTest::newRow("child band") << "tbar/mHelp"
                                << "mAbout" << 1 << "&About";
    QTest::newRow("popup") << "mFile"
                           << "mExit" << 3 << "E&xit";
    QTest::newRow("popup separator") << "mHelp"
                                     << "mSpt" << 1 << "";
}

void CommandBarTest::toolsByKeyAndPosition() {
    QFETCH(QString, band);
    QFETCH(QString, key);
    QFETCH(int, position);
    QFETCH(QString, caption);

    CommandBar bar;
    buildMainLayout(bar);
    CommandBand* b = bandAt(bar, band);
    QVERIFY(b);
    // The tool is found by key, then the same tool must come back from its position.
    CommandTool* tool = b->tool(key);
    QVERIFY(tool);
    QCOMPARE(b->tool(position), tool);
    QCOMPARE(tool->key(), key);
    QCOMPARE(tool->caption(), caption);
    QCOMPARE(tool->band(), b);
    // A tool counts as a separator exactly when its key is Spt.
    QCOMPARE(tool->isSeparator(), key == Spt);
    if (tool->isSeparator()) {
        // Separators are expected to have no action.
        QCOMPARE(tool->action(), nullptr);
    } else {
        QVERIFY(tool->action());
        // Tool bars show the caption without its access key; menus keep it.
        const bool onToolBar =
            b->kind() == CommandBand::Kind::ToolBar || b->kind() == CommandBand::Kind::ChildBand;
        QCOMPARE(tool->action()->text(), onToolBar ? withoutAccessKey(caption) : caption);
    }
}

void CommandBarTest::captionWithoutAccessKey_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    // "&&" must become a single literal '&', and a trailing '&' that marks nothing must be
    // dropped.
    QTest::newRow("marked letter") << "Load from &file"
                                   << "Load from file";
    QTest::newRow("first letter") << "&About"
                                  << "About";
    QTest::newRow("escaped ampersand") << "Tom && &Jerry"
                                       << "Tom & Jerry";
    QTest::newRow("none") << "Default"
                          << "Default";
    QTest::newRow("trailing") << "odd&"
                              << "odd";
}

void CommandBarTest::captionWithoutAccessKey() {
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QCOMPARE(withoutAccessKey(caption), shown);
}

// Each miss returns nullptr: an unknown key, position -1, and position 6, one past the last band.
void CommandBarTest::lookupMisses() {
    CommandBar bar;
    buildMainLayout(bar);
    QCOMPARE(bar.band("nope"), nullptr);
    QCOMPARE(bar.band(-1), nullptr);
    QCOMPARE(bar.band(6), nullptr);
    // Child bands are reached through their band only.
    QCOMPARE(bar.band("mView"), nullptr);
    CommandBand* toolbar = bar.band("toolbar");
    // mExit exists only in the mFile popup. Position 11 is one past the tool bar's last tool, and
    // -1 is before the first.
    QCOMPARE(toolbar->tool("mExit"), nullptr);
    QCOMPARE(toolbar->tool(11), nullptr);
    QCOMPARE(toolbar->tool(-1), nullptr);
    // The tool bar has no child bands, so index 0 misses. For tbar, index 3 is one past its last
    // child.
    QCOMPARE(toolbar->childBand(0), nullptr);
    QCOMPARE(bar.band("tbar")->childBand(3), nullptr);
    // A child-band lookup searches only that band's children, so the key of a top-level band
    // misses.
    QCOMPARE(bar.band("tbar")->childBand("toolbar"), nullptr);

    // 3 + 11 + (3 + 1 + 2) + 4 + 5 + 3
    const std::vector<CommandTool*> all = bar.allTools();
    QCOMPARE(all.size(), std::size_t(32));
    // If the set is as large as the vector, no tool appears twice in allTools, even when a key is
    // shared by several bands.
    QCOMPARE(std::set<CommandTool*>(all.begin(), all.end()).size(), all.size());
}

void CommandBarTest::sameKeyInSeveralBandsIsSeparateTools_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("bands");

    // Each row lists every band that holds the key, written as bandAt paths.
    QTest::newRow("new project") << "mNewPrj" << QStringList{"toolbar", "tbar/mParse", "mTask"};
    QTest::newRow("about") << "mAbout" << QStringList{"toolbar", "tbar/mHelp", "mHelp"};
    QTest::newRow("parse") << "mParse" << QStringList{"toolbar", "mFile"};
}

// Each band holding the key must give back its own CommandTool, and that tool must name that band
// as its owner.
void CommandBarTest::sameKeyInSeveralBandsIsSeparateTools() {
    QFETCH(QString, key);
    QFETCH(QStringList, bands);

    CommandBar bar;
    buildMainLayout(bar);
    std::vector<CommandTool*> tools;
    for (const QString& path : bands) {
        CommandTool* tool = bandAt(bar, path)->tool(key);
        QVERIFY2(tool, qPrintable(path));
        QCOMPARE(tool->key(), key);
        QCOMPARE(tool->band(), bandAt(bar, path));
        tools.push_back(tool);
    }
    QCOMPARE(std::set<CommandTool*>(tools.begin(), tools.end()).size(), tools.size());
    // Only the first two tools' actions are compared.
    QVERIFY(tools[0]->action() != tools[1]->action());

    // Each keeps its own flag.
    tools[0]->setEnabled(false);
    QVERIFY(!tools[0]->enabled());
    // Starting from 1 skips the disabled tool. Its siblings must stay enabled, both in their flag
    // and in their action.
    for (std::size_t i = 1; i < tools.size(); ++i) {
        QVERIFY(tools[i]->enabled());
        QVERIFY(tools[i]->action()->isEnabled());
    }
}

// ------------------------------------------------------------------ widgets

void CommandBarTest::widgetsShowTheBands_data() {
    // where uses MainBar::actionsOf names, and shape is the expected shapeOf text.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("shape");

    QTest::newRow("menu bar") << "menubar"
                              << "&File|&Task|&Help";
    // "menu:&File" finds the popup through the menu bar entry's caption.
    QTest::newRow("file menu") << "menu:&File"
                               << "&Parse|&View|-|E&xit";
    QTest::newRow("task menu") << "menu:&Task"
                               << "&New Project|&Load Project|&Save Project|-|Load from &file";
    QTest::newRow("help menu") << "menu:&Help"
                               << "&Introduction|-|&About";
    // Tool bars carry no access keys of their own: their commands are in the menus.
    QTest::newRow("tool bar") << "toolbar"
                              << "Parse|View|-|New Project|Load Project|Save Project|-|Load from file|-|"
                                 "Introduction|About";
    // Strip pages are tool bars, so their captions lose their '&' like the main tool bar's do.
    QTest::newRow("strip page 0") << "page:0"
                                  << "New Project|Load Project|Save Project";
    QTest::newRow("strip page 1") << "page:1"
                                  << "Load from file";
    QTest::newRow("strip page 2") << "page:2"
                                  << "Introduction|About";
}

// Every row also checks the strip: one tab per child band, captioned in position order, and one
// page per tab.
void CommandBarTest::widgetsShowTheBands() {
    QFETCH(QString, where);
    QFETCH(QString, shape);

    MainBar f;
    f.createWidgets();
    QCOMPARE(shapeOf(f.actionsOf(where)), shape);

    QCOMPARE(f.tabs()->count(), 3);
    QStringList tabTexts;
    for (int i = 0; i < f.tabs()->count(); ++i)
        tabTexts << f.tabs()->tabText(i);
    QCOMPARE(tabTexts.join('|'), QStringLiteral("Parse|View|Help"));
    QCOMPARE(f.pages()->count(), 3);
}

// position indexes the widget's list of actions, with separators counted. The band path and key
// name the tool whose action should sit there.
void CommandBarTest::widgetActionsReportTheirTool_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("key");

    QTest::newRow("file menu exit") << "menu:&File" << 3 << "mFile"
                                    << "mExit";
    QTest::newRow("task menu new project") << "menu:&Task" << 0 << "mTask"
                                           << "mNewPrj";
    QTest::newRow("help menu about") << "menu:&Help" << 2 << "mHelp"
                                     << "mAbout";
    // Position 3 on the tool bar comes after Parse, View and a separator.
    QTest::newRow("tool bar new project") << "toolbar" << 3 << "toolbar"
                                          << "mNewPrj";
    QTest::newRow("tool bar load from file") << "toolbar" << 7 << "toolbar"
                                             << "mLoadFromFile";
    QTest::newRow("strip parse new project") << "page:0" << 0 << "tbar/mParse"
                                             << "mNewPrj";
    QTest::newRow("strip view load from file") << "page:1" << 0 << "tbar/mView"
                                               << "mLoadFromFile";
    QTest::newRow("strip help about") << "page:2" << 1 << "tbar/mHelp"
                                      << "mAbout";
}

// First checks that the widget holds the tool's own action, then presses it through a menu trigger
// or a real tool button. Exactly one toolClick must follow, naming that tool.
void CommandBarTest::widgetActionsReportTheirTool() {
    QFETCH(QString, where);
    QFETCH(int, position);
    QFETCH(QString, band);
    QFETCH(QString, key);

    MainBar f;
    f.createWidgets();
    QVERIFY(f.show());
    CommandTool* expected = bandAt(f.bar, band)->tool(key);
    QVERIFY(expected);

    const QList<QAction*> actions = f.actionsOf(where);
    QVERIFY(position < actions.size());
    QAction* action = actions.at(position);
    QCOMPARE(action, expected->action());

    if (where.startsWith("menu:")) {
        // Popups are never opened here, so menu actions are triggered directly.
        action->trigger();
    } else {
        // Press the button itself, as the user would; a strip page's
        // buttons can only be pressed while it is showing.
        if (where.startsWith("page:")) f.tbar()->setCurrentChildBand(expected->band());
        // For a strip row this is the page just made current. For the tool-bar row the next line
        // replaces it.
        auto* toolBar = qobject_cast<QToolBar*>(f.pages()->currentWidget());
        if (where == "toolbar") toolBar = f.toolBar;
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
        QVERIFY(button && button->isVisible());
        // The caption without an access key of its own: the menus have it.
        QCOMPARE(button->text(), withoutAccessKey(expected->caption()));
        QVERIFY2(button->shortcut().isEmpty(), "a tool button must not take an Alt key from the menu bar");
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(f.clicks.size(), std::size_t(1));
    QCOMPARE(f.clicks[0], expected);
}

// The three ways a tool gets pressed: the bar's click, its action's trigger, or a mouse click on
// its tool button.
enum class Route { Click, Trigger, Button };

// disableFirst disables the tool before any widget exists, which checks that widgets created later
// take over the disabled state.
void CommandBarTest::disabledToolIsNotClickable_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("disableFirst");

    QTest::newRow("click()") << Route::Click << false;
    QTest::newRow("action trigger") << Route::Trigger << false;
    QTest::newRow("tool button") << Route::Button << false;
    QTest::newRow("tool button, disabled before the widgets") << Route::Button << true;
    QTest::newRow("action trigger, disabled before the widgets") << Route::Trigger << true;
}

void CommandBarTest::disabledToolIsNotClickable() {
    QFETCH(Route, route);
    QFETCH(bool, disableFirst);

    MainBar f;
    // The same key in three bands. Only the tool-bar tool gets disabled.
    CommandTool* onToolBar = f.bar.band("toolbar")->tool("mNewPrj");
    CommandTool* onStrip = f.tbar()->childBand("mParse")->tool("mNewPrj");
    CommandTool* inMenu = f.bar.band("mTask")->tool("mNewPrj");
    if (disableFirst) onToolBar->setEnabled(false);
    f.createWidgets();
    QVERIFY(f.show());
    if (!disableFirst) onToolBar->setEnabled(false);

    // Maps a tool to its button. A tool in the main tool bar uses that bar; any other tool is
    // taken to sit on the strip page at its child band's position. Popup tools have no button,
    // which is why the Button route never presses inMenu.
    auto buttonOf = [&f](CommandTool* tool) -> QWidget* {
        QToolBar* owner =
            tool->band() == f.bar.band("toolbar") ? f.toolBar : f.page(tool->band()->position());
        return owner->widgetForAction(tool->action());
    };
    auto press = [&](CommandTool* tool) {
        switch (route) {
        case Route::Click:
            f.bar.click(tool);
            break;
        case Route::Trigger:
            tool->action()->trigger();
            break;
        case Route::Button:
            QTest::mouseClick(buttonOf(tool), Qt::LeftButton);
            break;
        }
    };

    QVERIFY(!onToolBar->enabled());
    QVERIFY(!onToolBar->action()->isEnabled());
    QVERIFY(!buttonOf(onToolBar)->isEnabled());
    press(onToolBar);
    QVERIFY(f.clicks.empty());

    // The same key elsewhere is untouched.
    press(onStrip);
    QCOMPARE(f.clicks, std::vector<CommandTool*>{onStrip});
    // A menu tool has no tool button, so the Button route skips it.
    if (route != Route::Button) {
        press(inMenu);
        QCOMPARE(f.clicks, (std::vector<CommandTool*>{onStrip, inMenu}));
    }
    f.clicks.clear();

    // Enabling the tool again must enable its button too, and then a press goes through.
    onToolBar->setEnabled(true);
    QVERIFY(buttonOf(onToolBar)->isEnabled());
    press(onToolBar);
    QCOMPARE(f.clicks, std::vector<CommandTool*>{onToolBar});

    // A separator never reports a click.
    f.clicks.clear();
    // Both a separator and a null tool are ignored by click.
    f.bar.click(f.bar.band("toolbar")->tool("mSpt"));
    f.bar.click(nullptr);
    QVERIFY(f.clicks.empty());
}

// Changes the widgets behind the bar's back, then expects recalcLayout to restore the bar's own
// state. The action is disabled again, tab 1 is disabled again, and the current tab and page go
// back to 0, all without a childBandChange.
void CommandBarTest::recalcLayoutPutsWidgetsRight() {
    MainBar f;
    f.createWidgets();
    CommandTool* exit = f.bar.band("mFile")->tool("mExit");
    exit->setEnabled(false);
    f.tbar()->childBand(1)->setAvailable(false);

    // Someone reaches past the bar into its widgets.
    exit->action()->setEnabled(true);
    f.tabs()->setTabEnabled(1, true);
    {
        // While the blocker is in scope the tab bar emits no currentChanged, so the bar is never
        // told about the switch to tab 2.
        QSignalBlocker block(f.tabs());
        f.tabs()->setCurrentIndex(2);
    }
    // The program's flag still rules a click.
    exit->action()->trigger();
    QVERIFY(f.clicks.empty());

    // After recalcLayout the widgets must match the bar's state again.
    f.bar.recalcLayout();
    QVERIFY(!exit->action()->isEnabled());
    QVERIFY(!f.tabs()->isTabEnabled(1));
    QCOMPARE(f.tabs()->currentIndex(), 0);
    QCOMPARE(f.pages()->currentIndex(), 0);
    QVERIFY(f.changes.empty());
}

// -------------------------------------------------------------- child bands

void CommandBarTest::currentChildBandFromProgram_data() {
    // Each row sets the current child band either with the strip already made or before it exists.
    QTest::addColumn<bool>("stripFirst");
    QTest::newRow("strip exists") << true;
    QTest::newRow("strip made afterwards") << false;
}

// Child band 0 is current before any widget exists. Setting the current band works with or without
// the strip, and a strip made later must open on the current band.
void CommandBarTest::currentChildBandFromProgram() {
    QFETCH(bool, stripFirst);

    MainBar f;
    CommandBand* tbar = f.tbar();
    QCOMPARE(tbar->currentChildBand(), tbar->childBand(0));
    if (stripFirst) f.createWidgets();

    CommandBand* help = tbar->childBand("mHelp");
    tbar->setCurrentChildBand(help);
    QCOMPARE(tbar->currentChildBand(), help);
    QCOMPARE(f.changes, std::vector<CommandBand*>{help});

    // Already current: nothing to report.
    tbar->setCurrentChildBand(help);
    // Not a child band of tbar (the popup shares the child band's key).
    tbar->setCurrentChildBand(f.bar.band("mHelp"));
    // A null band is ignored too. Across the three calls the current band stays help, and no
    // further change is reported.
    tbar->setCurrentChildBand(nullptr);
    QCOMPARE(tbar->currentChildBand(), help);
    QCOMPARE(f.changes.size(), std::size_t(1));

    if (!stripFirst) f.createWidgets();
    // Tab 2 is help's position in tbar.
    QCOMPARE(f.tabs()->currentIndex(), 2);
    QCOMPARE(f.pages()->currentWidget(), f.page(2));

    // Switching back moves the tabs and the pages together and adds exactly one change to the
    // record.
    tbar->setCurrentChildBand(tbar->childBand(0));
    QCOMPARE(f.changes, (std::vector<CommandBand*>{help, tbar->childBand(0)}));
    QCOMPARE(f.tabs()->currentIndex(), 0);
    QCOMPARE(f.pages()->currentIndex(), 0);
}

// A tab click makes that child band current and is reported once. Clicking the tab that is already
// current reports nothing.
void CommandBarTest::userPicksChildBandByTab() {
    MainBar f;
    f.createWidgets();
    QVERIFY(f.show());
    CommandBand* view = f.tbar()->childBand(1);

    f.clickTab(1);
    QCOMPARE(f.tbar()->currentChildBand(), view);
    QCOMPARE(f.changes, std::vector<CommandBand*>{view});
    QCOMPARE(f.pages()->currentIndex(), 1);
    // Only the current page of the stacked widget is visible.
    QVERIFY(f.page(1)->isVisible());
    QVERIFY(!f.page(0)->isVisible());

    f.clickTab(1);
    QCOMPARE(f.changes.size(), std::size_t(1));
}

void CommandBarTest::unavailableChildBandRefusesTheUser_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<int>("landsOn");

    // The mouse cannot pick it; the keyboard steps over it.
    QTest::newRow("mouse on its tab") << false << 0;
    // The test expects Right from tab 0 to skip the disabled tab 1 and land on tab 2.
    QTest::newRow("arrow key past it") << true << 2;
}

// The current band must follow the user's move. A mouse click on the disabled tab leaves
// everything at 0 with no change, while the arrow key reports one change, to child band 2.
void CommandBarTest::unavailableChildBandRefusesTheUser() {
    QFETCH(bool, byKeyboard);
    QFETCH(int, landsOn);

    MainBar f;
    f.createWidgets();
    QVERIFY(f.show());
    CommandBand* tbar = f.tbar();
    CommandBand* view = tbar->childBand(1);
    view->setAvailable(false);
    QVERIFY(!view->available());
    QVERIFY(!f.tabs()->isTabEnabled(1));

    if (byKeyboard)
        QTest::keyClick(f.tabs(), Qt::Key_Right);
    else
        f.clickTab(1);
    QCOMPARE(tbar->currentChildBand()->position(), landsOn);
    QCOMPARE(f.tabs()->currentIndex(), landsOn);
    QCOMPARE(f.pages()->currentIndex(), landsOn);
    QCOMPARE(f.changes.size(), std::size_t(landsOn == 0 ? 0 : 1));
    f.changes.clear();

    // The program may still make it current.
    tbar->setCurrentChildBand(view);
    QCOMPARE(tbar->currentChildBand(), view);
    QCOMPARE(f.changes, std::vector<CommandBand*>{view});
    QCOMPARE(f.tabs()->currentIndex(), 1);
    QCOMPARE(f.pages()->currentIndex(), 1);
    f.changes.clear();

    // Available again, the user can come back to it.
    tbar->setCurrentChildBand(tbar->childBand(0));
    view->setAvailable(true);
    QVERIFY(f.tabs()->isTabEnabled(1));
    // Discards the change made by going back to child band 0, leaving only the click's change to
    // check.
    f.changes.clear();
    f.clickTab(1);
    QCOMPARE(tbar->currentChildBand(), view);
    QCOMPARE(f.changes, std::vector<CommandBand*>{view});
}

// Making the current child band unavailable and calling recalcLayout must keep it current, with
// tab and page both still at 0 and no change reported.
void CommandBarTest::currentChildBandStaysWhenMadeUnavailable() {
    // QTabBar moves off a tab that gets disabled; the bar must not follow.
    MainBar f;
    f.createWidgets();
    QVERIFY(f.show());
    CommandBand* parse = f.tbar()->childBand(0);
    parse->setAvailable(false);
    f.bar.recalcLayout();
    QCOMPARE(f.tbar()->currentChildBand(), parse);
    QVERIFY(f.changes.empty());
    QCOMPARE(f.tabs()->currentIndex(), 0);
    QCOMPARE(f.pages()->currentIndex(), 0);
}

// ---------------------------------------------------------- size, lifetime

void CommandBarTest::bandSizeIsItsWidgetSize() {
    // A band's size is (0, 0) while it has no widget. Once shown it matches its widget, follows
    // resizes, and drops back to (0, 0) when the widget is destroyed.
    MainBar f;
    QCOMPARE(f.tbar()->size(), QSize(0, 0));
    QCOMPARE(f.bar.band("toolbar")->size(), QSize(0, 0));

    f.createWidgets();
    QVERIFY(f.show());
    const QSize strip = f.tbar()->size();
    QVERIFY(strip.width() > 0 && strip.height() > 0);
    QCOMPARE(strip, f.strip->size());
    // Tabs above a tool bar: taller than either.
    QVERIFY(strip.height() > f.tabs()->height());
    QCOMPARE(f.bar.band("toolbar")->size(), f.toolBar->size());
    QCOMPARE(f.bar.band("menubar")->size(), f.menuBar->size());

    // The window gets 100 pixels wider. QTRY_COMPARE waits because the layout applies the new size
    // after events are processed.
    f.window.resize(f.window.width() + 100, f.window.height());
    QTRY_COMPARE(f.tbar()->size(), f.strip->size());
    QVERIFY(f.tbar()->size().width() > strip.width());

    // The bar must notice that the strip is gone and report zero sizes, both for tbar and for its
    // child bands.
    delete f.strip;
    QCOMPARE(f.tbar()->size(), QSize(0, 0));
    QCOMPARE(f.tbar()->childBand(0)->size(), QSize(0, 0));
}

void CommandBarTest::widgetsAndBarOutliveEachOther_data() {
    QTest::addColumn<bool>("windowFirst");
    QTest::newRow("window closes first") << true;
    QTest::newRow("bar goes first") << false;
}

// Destroys either side first. With the window gone, the bar must still accept state changes and
// recalcLayout and report zero sizes. With the bar gone, the widgets must stay usable on their
// own.
void CommandBarTest::widgetsAndBarOutliveEachOther() {
    QFETCH(bool, windowFirst);

    auto bar = std::make_unique<CommandBar>();
    buildMainLayout(*bar);
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setMenuBar(bar->createMenuBar("menubar", window.get()));
    QToolBar* toolBar = bar->createToolBar("toolbar", window.get());
    layout->addWidget(toolBar);
    QWidget* strip = bar->createChildBandStrip("tbar", window.get());
    layout->addWidget(strip);

    if (windowFirst) {
        // Destroys the window and with it the menu bar, the tool bar and the strip.
        window.reset();
        CommandBand* tbar = bar->band("tbar");
        tbar->setCurrentChildBand(tbar->childBand(2));
        tbar->childBand(0)->setAvailable(false);
        bar->band("toolbar")->tool("mAbout")->setEnabled(false);
        bar->recalcLayout();
        QCOMPARE(tbar->size(), QSize(0, 0));
        QCOMPARE(bar->band("mTask")->size(), QSize(0, 0));
    } else {
        bar.reset();
        // Its actions went with it; the strip no longer answers to it.
        const QList<QAction*> left = toolBar->actions();
        // Every action left on the tool bar must be a separator. The tools' actions are gone with
        // the bar.
        QVERIFY(std::all_of(left.begin(), left.end(), [](const QAction* a) { return a->isSeparator(); }));
        auto* tabs = strip->findChild<QTabBar*>();
        // The tab bar still moves when no bar is attached to it.
        tabs->setCurrentIndex(1);
        QCOMPARE(tabs->currentIndex(), 1);
    }
}

// ---------------------------------------------------------------- field bar

void CommandBarTest::fieldBarToolIds_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("id");

    // Ids run 0 to 5 in the same order as the names in fieldBarToolIds, which passes each name's
    // index as its id.
    int id = 0;
    for (const char* key : {"Default", "Add", "Edit", "Delete", "Up", "Down"})
        QTest::newRow(key) << QString::fromLatin1(key) << id++;
}

void CommandBarTest::fieldBarToolIds() {
    QFETCH(QString, key);
    QFETCH(int, id);

    CommandBar bar;
    // A field bar built on its own, without the main layout. Each tool's id equals its index in
    // names.
    CommandBand* band = bar.addBand("fxField", "fxField", Kind::ToolBar);
    const QStringList names{"Default", "Add", "Edit", "Delete", "Up", "Down"};
    for (int i = 0; i < names.size(); ++i)
        bar.addTool(band, names[i], names[i], i);
    std::vector<CommandTool*> clicks;
    connect(&bar, &CommandBar::toolClick, &bar, [&clicks](CommandTool* t) { clicks.push_back(t); });

    CommandTool* tool = band->tool(key);
    QVERIFY(tool);
    QCOMPARE(tool->id(), id);
    // Ids equal positions here, so tool(id) finds the same tool either way.
    QCOMPARE(band->tool(id), tool);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QToolBar* toolBar = bar.createToolBar("fxField", &window);
    layout->addWidget(toolBar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(tool->action()));
    QVERIFY(button);
    // These captions have no '&', so the button shows the key text unchanged.
    QCOMPARE(button->text(), key);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.size(), std::size_t(1));
    // The reported tool carries its id, which lets a handler tell the field bar's buttons apart.
    QCOMPARE(clicks[0]->id(), id);
}

// ---------------------------------------------------------------- shortcuts

// A key for a command that sits in several bands runs it once, through the
// first of its tools that is enabled, and not at all while none is.
void CommandBarTest::shortcutRunsOneEnabledTool() {
    CommandBar bar;
    buildMainLayout(bar);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setMenuBar(bar.createMenuBar("menubar", &window));
    layout->addWidget(bar.createToolBar("toolbar", &window));
    layout->addWidget(bar.createChildBandStrip("tbar", &window));
    // The shortcut is set by key after the widgets exist and before the window shows, and
    // shortcut() reads it back by the same key.
    bar.setShortcut("mNewPrj", QKeySequence(Qt::CTRL | Qt::Key_N), &window);
    QCOMPARE(bar.shortcut("mNewPrj"), QKeySequence(Qt::CTRL | Qt::Key_N));
    window.show();
    // Key events reach shortcuts only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QList<CommandTool*> clicks;
    connect(&bar, &CommandBar::toolClick, &window, [&clicks](CommandTool* tool) { clicks << tool; });
    auto press = [&] {
        clicks.clear();
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    };
    press();
    // The tool bar (position 1) comes before tbar (2) and mTask (4), and the menu bar holds no
    // mNewPrj. So the tool-bar tool runs first, and once it is disabled the strip's tool does.
    QCOMPARE(clicks, QList<CommandTool*>{bar.band("toolbar")->tool("mNewPrj")});

    bar.band("toolbar")->tool("mNewPrj")->setEnabled(false);
    press();
    QCOMPARE(clicks, QList<CommandTool*>{bar.band("tbar")->childBand("mParse")->tool("mNewPrj")});

    // With every tool disabled, the shortcut must run nothing.
    for (CommandTool* tool : bar.allTools())
        tool->setEnabled(false);
    press();
    QVERIFY(clicks.isEmpty());

    // Menus show the key after the caption; tool bars show the caption alone.
    const QString key = QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText);
    // In a menu the shortcut text follows the caption after a tab character.
    QCOMPARE(bar.band("mTask")->tool("mNewPrj")->action()->text(), "&New Project\t" + key);
    QCOMPARE(bar.band("toolbar")->tool("mNewPrj")->action()->text(), QString("New Project"));
}

// A slot connected to a key runs for a click of any of its tools, in every
// band, by the user, a shortcut or the program; never for a disabled tool,
// a separator or a tool of another key.
void CommandBarTest::connectedToolsRunTheirSlot() {
    CommandBar bar;
    buildMainLayout(bar);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QToolBar* toolBar = bar.createToolBar("toolbar", &window);
    layout->addWidget(toolBar);
    bar.setShortcut("mNewPrj", QKeySequence(Qt::CTRL | Qt::Key_N), &window);
    int runs = 0;
    // connectTool returns how many tools it connected: the three tools named mNewPrj, in toolbar,
    // tbar/mParse and mTask.
    QCOMPARE(bar.connectTool("mNewPrj", &window, [&runs] { ++runs; }), 3);
    // Separators share the key Spt but are never connected, so the count is 0 and the slot that
    // adds 100 must never run.
    QCOMPARE(bar.connectTool(Spt, &window, [&runs] { runs += 100; }), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    for (CommandTool* tool : {bar.band("toolbar")->tool("mNewPrj"), bar.band("mTask")->tool("mNewPrj"),
                              bar.band("tbar")->childBand("mParse")->tool("mNewPrj")}) {
        runs = 0;
        // A program click on each connected tool runs the slot exactly once.
        bar.click(tool);
        QCOMPARE(runs, 1);
    }
    runs = 0;
    // Neither another key's tool nor a separator runs the slot.
    bar.click(bar.band("toolbar")->tool("mLoadPrj"));
    // Position 2 of the tool bar is its first separator.
    bar.click(bar.band("toolbar")->tool(2)); // a separator
    QCOMPARE(runs, 0);

    QAction* newPrj = bar.band("toolbar")->tool("mNewPrj")->action();
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(newPrj));
    QVERIFY(button);
    // A real button click and the shortcut each add one run.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(runs, 2);

    for (CommandTool* tool : bar.allTools())
        tool->setEnabled(false);
    // Once every tool is disabled, neither a program click nor the shortcut runs the slot.
    bar.click(bar.band("mTask")->tool("mNewPrj"));
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(runs, 2);
}

// A window's own tool bar may keep its captions' access keys: the key is
// the tool's, the caption is shown with the key marked, and Alt+letter
// clicks it. Without the switch the same caption loses its key.
void CommandBarTest::toolBarThatKeepsAccessKeys() {
    CommandBar bar;
    CommandBand* own = bar.addBand("fxField", "fxField", Kind::ToolBar);
    // The switch is set before the tool is added and before the tool bar is created.
    own->setKeepsAccessKeys(true);
    CommandTool* add = bar.addTool(own, "Add", "A&dd", 1);
    CommandBand* plain = bar.addBand("toolbar", "toolbar", Kind::ToolBar);
    CommandTool* up = bar.addTool(plain, "Up", "&Up", 4);
    std::vector<CommandTool*> clicks;
    connect(&bar, &CommandBar::toolClick, &bar, [&clicks](CommandTool* t) { clicks.push_back(t); });

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QToolBar* ownBar = bar.createToolBar("fxField", &window);
    QToolBar* plainBar = bar.createToolBar("toolbar", &window);
    layout->addWidget(ownBar);
    layout->addWidget(plainBar);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QCOMPARE(own->tool("Add"), add);
    auto* addButton = qobject_cast<QToolButton*>(ownBar->widgetForAction(add->action()));
    QVERIFY(addButton);
    // The kept key shows as "A&dd". The plain bar strips "&Up" to "Up".
    QCOMPARE(addButton->text(), QStringLiteral("A&dd"));
    auto* upButton = qobject_cast<QToolButton*>(plainBar->widgetForAction(up->action()));
    QVERIFY(upButton);
    QCOMPARE(upButton->text(), QStringLiteral("Up"));

    // A button pressed by its key clicks a moment later, as it does by mouse.
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    // QTRY_COMPARE polls because the click arrives a moment after the key press.
    QTRY_COMPARE(clicks.size(), std::size_t(1));
    QCOMPARE(clicks[0], add);
    // The plain bar has lost its access key, so Alt+U must click nothing even after the wait.
    QTest::keyClick(&window, Qt::Key_U, Qt::AltModifier);
    QTest::qWait(300);
    QCOMPARE(clicks.size(), std::size_t(1));
}

// QTEST_MAIN supplies main and runs every test slot. The moc include provides the meta-object code
// for a Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(CommandBarTest)
#include "CommandBarTest.moc"
