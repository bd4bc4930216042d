#include "widgets/CommandBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <iterator>

namespace tallowby {

namespace {

template <typename T> T* at(const std::vector<T*>& items, int position) {
    if (position < 0 || position >= static_cast<int>(items.size())) return nullptr;
    return items[static_cast<std::size_t>(position)];
}

template <typename T> T* byKey(const std::vector<T*>& items, const QString& key) {
    auto it = std::find_if(items.begin(), items.end(), [&](const T* item) { return item->key() == key; });
    return it == items.end() ? nullptr : *it;
}

// Tool bars show captions as text; the icon text is what a tool button
// shows.
void fillToolBar(QToolBar* toolBar, CommandBand* band) {
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int i = 0; i < band->toolCount(); ++i) {
        CommandTool* tool = band->tool(i);
        if (tool->isSeparator())
            toolBar->addSeparator();
        else
            toolBar->addAction(tool->action());
    }
}

} // namespace

QString withoutAccessKey(const QString& caption) {
    QString plain;
    plain.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // "&&" stands for one "&"; a single one marks the access key.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) plain += caption[++i];
            continue;
        }
        plain += caption[i];
    }
    return plain;
}

// ---------------------------------------------------------------- CommandTool

CommandTool::CommandTool(CommandBand* band, const QString& key, const QString& caption, int id)
    : QObject(band), m_band(band), m_key(key), m_caption(caption), m_id(id) {
    setObjectName(key);
}

void CommandTool::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (m_action) m_action->setEnabled(enabled);
}

QAction* CommandTool::action() {
    if (isSeparator()) return nullptr;
    if (!m_action) {
        // Tool bars carry no access keys of their own: their commands are in
        // the menus, and an Alt+letter on a tool button would take the key
        // from the menu bar (Alt+F for "Load from &file" against "&File").
        const QString shown = shownCaption();
        m_action = new QAction(shown, this);
        m_action->setObjectName(m_key);
        m_action->setIconText(shown);
        m_action->setEnabled(m_enabled);
        CommandBar* bar = m_band->m_bar;
        connect(m_action, &QAction::triggered, bar, [bar, this] { bar->toolTriggered(this); });
    }
    return m_action;
}

QString CommandTool::shownCaption() const {
    const bool onToolBar =
        m_band->kind() == CommandBand::Kind::ToolBar || m_band->kind() == CommandBand::Kind::ChildBand;
    // A band whose tools are in no menu may keep them.
    if (onToolBar) return m_band->keepsAccessKeys() ? m_caption : withoutAccessKey(m_caption);
    // A menu shows what follows a tab as the item's key, right-aligned. The
    // key is not the action's own shortcut: the window's action runs it.
    const QKeySequence keys =
        m_band->kind() == CommandBand::Kind::Popup ? m_band->m_bar->shortcut(m_key) : QKeySequence();
    return keys.isEmpty() ? m_caption
                          : m_caption + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
}

// ---------------------------------------------------------------- CommandBand

CommandBand::CommandBand(CommandBar* bar, CommandBand* parent, const QString& key, const QString& caption,
                         Kind kind)
    : QObject(parent ? static_cast<QObject*>(parent) : bar), m_bar(bar), m_parent(parent), m_key(key),
      m_caption(caption), m_kind(kind) {
    setObjectName(key);
}

CommandTool* CommandBand::tool(int position) const {
    return at(m_tools, position);
}

CommandTool* CommandBand::tool(const QString& key) const {
    return byKey(m_tools, key);
}

CommandBand* CommandBand::childBand(int position) const {
    return at(m_children, position);
}

CommandBand* CommandBand::childBand(const QString& key) const {
    return byKey(m_children, key);
}

int CommandBand::position() const {
    const std::vector<CommandBand*>& siblings = m_parent ? m_parent->m_children : m_bar->m_bands;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int>(std::distance(siblings.begin(), it));
}

void CommandBand::setCurrentChildBand(CommandBand* child) {
    // Only our own child bands can be current; anything else is a slip by
    // the caller, and acting on it would leave the strip out of step.
    if (!child || child->m_parent != this || child == m_current) return;
    m_current = child;
    m_bar->syncStrips(this);
    emit m_bar->childBandChange(child);
}

void CommandBand::setAvailable(bool available) {
    m_available = available;
    if (m_parent) m_bar->syncStrips(m_parent);
}

QSize CommandBand::size() const {
    return m_widget ? m_widget->size() : QSize(0, 0);
}

// ----------------------------------------------------------------- CommandBar

CommandBar::CommandBar(QObject* parent) : QObject(parent) {}

CommandBand* CommandBar::addBand(const QString& key, const QString& caption, CommandBand::Kind kind) {
    auto* band = new CommandBand(this, nullptr, key, caption, kind);
    m_bands.push_back(band);
    return band;
}

CommandBand* CommandBar::addChildBand(CommandBand* parent, const QString& key, const QString& caption) {
    if (!parent) return nullptr;
    auto* child = new CommandBand(this, parent, key, caption, CommandBand::Kind::ChildBand);
    parent->m_children.push_back(child);
    // The first child band starts out current; that is the layout as
    // designed, not a change, so nobody hears of it.
    if (!parent->m_current) parent->m_current = child;
    syncStrips(parent);
    return child;
}

CommandTool* CommandBar::addTool(CommandBand* band, const QString& key, const QString& caption, int id) {
    if (!band) return nullptr;
    auto* tool = new CommandTool(band, key, caption, id);
    band->m_tools.push_back(tool);
    return tool;
}

CommandBand* CommandBar::band(int position) const {
    return at(m_bands, position);
}

CommandBand* CommandBar::band(const QString& key) const {
    return byKey(m_bands, key);
}

std::vector<CommandTool*> CommandBar::allTools() const {
    std::vector<CommandTool*> tools;
    auto collect = [&tools](const CommandBand* band, auto& self) -> void {
        tools.insert(tools.end(), band->m_tools.begin(), band->m_tools.end());
        for (const CommandBand* child : band->m_children)
            self(child, self);
    };
    for (const CommandBand* band : m_bands)
        collect(band, collect);
    return tools;
}

QMenuBar* CommandBar::createMenuBar(const QString& menuBarKey, QWidget* parent) {
    CommandBand* band = this->band(menuBarKey);
    if (!band) {
        qWarning("CommandBar: no band \"%s\" for a menu bar", qUtf8Printable(menuBarKey));
        return nullptr;
    }
    auto* menuBar = new QMenuBar(parent);
    menuBar->setObjectName(menuBarKey);
    for (CommandTool* entry : band->m_tools) {
        if (entry->isSeparator()) {
            menuBar->addSeparator();
            continue;
        }
        // The entry's own action opens the menu, so its enabled flag greys
        // out the whole menu title.
        QAction* action = entry->action();
        CommandBand* popup = this->band(entry->key());
        if (popup && popup->kind() == CommandBand::Kind::Popup) {
            auto* menu = new QMenu(entry->caption(), menuBar);
            menu->setObjectName(popup->key());
            for (CommandTool* item : popup->m_tools) {
                if (item->isSeparator())
                    menu->addSeparator();
                else
                    menu->addAction(item->action());
            }
            action->setMenu(menu);
            trackWidget(popup, menu);
        }
        menuBar->addAction(action);
    }
    trackWidget(band, menuBar);
    return menuBar;
}

QToolBar* CommandBar::createToolBar(const QString& bandKey, QWidget* parent) {
    CommandBand* band = this->band(bandKey);
    if (!band) {
        qWarning("CommandBar: no band \"%s\" for a tool bar", qUtf8Printable(bandKey));
        return nullptr;
    }
    auto* toolBar = new QToolBar(band->caption(), parent);
    toolBar->setObjectName(bandKey);
    fillToolBar(toolBar, band);
    trackWidget(band, toolBar);
    return toolBar;
}

QWidget* CommandBar::createChildBandStrip(const QString& bandKey, QWidget* parent) {
    CommandBand* band = this->band(bandKey);
    if (!band) {
        qWarning("CommandBar: no band \"%s\" for a child band strip", qUtf8Printable(bandKey));
        return nullptr;
    }
    auto* strip = new QWidget(parent);
    strip->setObjectName(bandKey);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tabs = new QTabBar(strip);
    tabs->setObjectName(bandKey + QLatin1String("Tabs"));
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(false);
    tabs->setDrawBase(false);
    auto* pages = new QStackedWidget(strip);
    pages->setObjectName(bandKey + QLatin1String("Pages"));
    const int small = strip->style()->pixelMetric(QStyle::PM_SmallIconSize);
    for (CommandBand* child : band->m_children) {
        tabs->addTab(child->caption());
        auto* toolBar = new QToolBar(child->caption(), pages);
        toolBar->setObjectName(child->key());
        toolBar->setMovable(false);
        toolBar->setFloatable(false);
        toolBar->setIconSize(QSize(small, small));
        // The strip stands beside the child windows: its tools run down it.
        toolBar->setOrientation(Qt::Vertical);
        toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        fillToolBar(toolBar, child);
        pages->addWidget(toolBar);
        trackWidget(child, toolBar);
    }
    layout->addWidget(tabs);
    layout->addWidget(pages);

    m_strips.push_back(Strip{band, tabs, pages});
    syncStrip(m_strips.back());
    // Connected only now: filling the tab bar moves its current index, and
    // that is not the user choosing a child band.
    connect(tabs, &QTabBar::currentChanged, this, [this, band](int index) { tabChanged(band, index); });
    trackWidget(band, strip);
    return strip;
}

void CommandBar::recalcLayout() {
    // Every change already reaches the widgets as it is made; this puts
    // them right again should anything have slipped past (a widget's own
    // API used behind our back, say).
    for (CommandTool* tool : allTools()) {
        if (tool->m_action) tool->m_action->setEnabled(tool->m_enabled);
    }
    std::erase_if(m_strips, [](const Strip& s) { return !s.tabs || !s.pages; });
    for (const Strip& strip : m_strips)
        syncStrip(strip);
}

void CommandBar::click(CommandTool* tool) {
    toolTriggered(tool);
}

void CommandBar::setShortcut(const QString& toolKey, const QKeySequence& keys, QWidget* window) {
    if (!window) return;
    auto* action = new QAction(window);
    action->setObjectName(toolKey + QLatin1String("Shortcut"));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    connect(action, &QAction::triggered, this, [this, toolKey] {
        for (CommandTool* tool : allTools()) {
            if (tool->key() == toolKey && tool->enabled()) {
                toolTriggered(tool);
                return;
            }
        }
    });
    m_shortcuts.insert(toolKey, keys);
    for (CommandTool* tool : allTools()) {
        if (tool->key() == toolKey && tool->m_action) tool->m_action->setText(tool->shownCaption());
    }
}

void CommandBar::toolTriggered(CommandTool* tool) {
    // QAction already refuses to trigger when disabled, but the flag is
    // what the program set, so it has the last word.
    if (!tool || tool->isSeparator() || !tool->enabled()) return;
    emit tool->clicked();
    emit toolClick(tool);
}

void CommandBar::tabChanged(CommandBand* band, int index) {
    CommandBand* child = band->childBand(index);
    if (child && child->available() && child != band->m_current) {
        band->setCurrentChildBand(child);
        return;
    }
    // Qt skips disabled tabs for clicks and keys, but should the tab bar
    // land on an unavailable child band anyway, it goes back to the current one.
    syncStrips(band);
}

void CommandBar::syncStrips(const CommandBand* band) {
    std::erase_if(m_strips, [](const Strip& s) { return !s.tabs || !s.pages; });
    for (const Strip& strip : m_strips) {
        if (strip.band == band) syncStrip(strip);
    }
}

void CommandBar::syncStrip(const Strip& strip) {
    if (!strip.tabs || !strip.pages) return;
    const CommandBand* band = strip.band;
    // Disabling the current tab makes QTabBar move to another one; with its
    // signals blocked that move goes unheard and is undone below.
    QSignalBlocker blocker(strip.tabs.data());
    const int count = std::min(strip.tabs->count(), band->childBandCount());
    for (int i = 0; i < count; ++i)
        strip.tabs->setTabEnabled(i, band->childBand(i)->available());
    const int current = band->m_current ? band->m_current->position() : -1;
    if (current >= 0 && current < count) {
        strip.tabs->setCurrentIndex(current);
        strip.pages->setCurrentIndex(current);
    }
}

void CommandBar::trackWidget(CommandBand* band, QWidget* widget) {
    band->m_widget = widget;
    // The window owns the widget and may close before the bar goes away.
    connect(widget, &QObject::destroyed, band, [band, widget] {
        if (band->m_widget == widget) band->m_widget = nullptr;
    });
}

} // namespace tallowby
