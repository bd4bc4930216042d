#pragma once
// A command bar: bands of tools reached by key or position, child bands with
// one current at a time, enabled flags and availability, and notifications
// for a tool click and a change of the current child band. The layout is
// built once by its window; the bar then shows itself as a menu bar, tool
// bars and a tabbed strip of small tool bars.

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <vector>

class QAction;
class QMenuBar;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QWidget;

namespace tallowby {

class CommandBand;
class CommandBar;

// A caption as shown where it has no access key: "Load from &file" gives
// "Load from file", "&&" gives "&".
QString withoutAccessKey(const QString& caption);

class CommandTool : public QObject {
    Q_OBJECT
  public:
    QString key() const { return m_key; }
    QString caption() const { return m_caption; }
    int id() const { return m_id; }
    bool isSeparator() const { return m_key == QLatin1String("mSpt"); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    CommandBand* band() const { return m_band; }
    // The action that shows this tool in its band's widget (created on demand).
    // A separator has none: null.
    QAction* action();

  signals:
    // The tool was clicked while enabled, by the user, its shortcut or the program.
    void clicked();

  private:
    friend class CommandBar;
    CommandTool(CommandBand* band, const QString& key, const QString& caption, int id);
    // The caption as the tool's band shows it.
    QString shownCaption() const;
    CommandBand* m_band;
    QString m_key, m_caption;
    int m_id;
    bool m_enabled = true;
    QAction* m_action = nullptr;
};

class CommandBand : public QObject {
    Q_OBJECT
  public:
    enum class Kind { MenuBar, ToolBar, ChildBands, Popup, ChildBand };

    QString key() const { return m_key; }
    QString caption() const { return m_caption; }
    Kind kind() const { return m_kind; }
    CommandBand* parentBand() const { return m_parent; }

    int toolCount() const { return static_cast<int>(m_tools.size()); }
    CommandTool* tool(int position) const;
    CommandTool* tool(const QString& key) const; // the first tool with that key, or null

    int childBandCount() const { return static_cast<int>(m_children.size()); }
    CommandBand* childBand(int position) const;
    CommandBand* childBand(const QString& key) const;
    int position() const; // this band's position among its parent's child bands

    // For a band with child bands: the current one (the first, initially).
    CommandBand* currentChildBand() const { return m_current; }
    // Makes a child band current; raises childBandChange when it changes.
    void setCurrentChildBand(CommandBand* child);

    // A child band that is not available cannot be made current by the user.
    bool available() const { return m_available; }
    void setAvailable(bool available);

    // Size of the band's widget, in pixels (0 x 0 before it has one).
    QSize size() const;

    // A tool bar shows its captions without access keys, since its commands
    // are in the menus; a window's own tool bar, whose tools are in no menu,
    // may keep them. Set before the band's widget is made.
    bool keepsAccessKeys() const { return m_keepsAccessKeys; }
    void setKeepsAccessKeys(bool keep) { m_keepsAccessKeys = keep; }

  private:
    friend class CommandBar;
    friend class CommandTool;
    CommandBand(CommandBar* bar, CommandBand* parent, const QString& key, const QString& caption, Kind kind);
    CommandBar* m_bar;
    CommandBand* m_parent;
    QString m_key, m_caption;
    Kind m_kind;
    std::vector<CommandTool*> m_tools;
    std::vector<CommandBand*> m_children;
    CommandBand* m_current = nullptr;
    bool m_available = true;
    bool m_keepsAccessKeys = false;
    QWidget* m_widget = nullptr;
};

class CommandBar : public QObject {
    Q_OBJECT
  public:
    explicit CommandBar(QObject* parent = nullptr);

    // Building the designed layout.
    CommandBand* addBand(const QString& key, const QString& caption, CommandBand::Kind kind);
    CommandBand* addChildBand(CommandBand* parent, const QString& key, const QString& caption);
    // key "mSpt" adds a separator.
    CommandTool* addTool(CommandBand* band, const QString& key, const QString& caption, int id = 0);

    int bandCount() const { return static_cast<int>(m_bands.size()); }
    CommandBand* band(int position) const;
    CommandBand* band(const QString& key) const;

    // Every tool of every band, child bands included.
    std::vector<CommandTool*> allTools() const;

    // Widgets showing the bands (owned by the caller's window):
    // a menu bar whose entries open the popup bands of the same key,
    QMenuBar* createMenuBar(const QString& menuBarKey, QWidget* parent);
    // a tool bar for a ToolBar band,
    QToolBar* createToolBar(const QString& bandKey, QWidget* parent);
    // and a tab strip with one small tool bar per child band.
    QWidget* createChildBandStrip(const QString& bandKey, QWidget* parent);

    // Brings the widgets in line with enabled flags and availability.
    void recalcLayout();

    // Clicks a tool as the user would (ignored when it is disabled).
    void click(CommandTool* tool);

    // Runs the receiver's slot on a click of any tool with that key, in every
    // band; for the tools added so far. Returns how many tools it connected.
    template <typename Receiver, typename Slot>
    int connectTool(const QString& toolKey, const Receiver* receiver, Slot slot) {
        int connected = 0;
        for (CommandTool* tool : allTools())
            if (tool->key() == toolKey && !tool->isSeparator()) {
                QObject::connect(tool, &CommandTool::clicked, receiver, slot);
                ++connected;
            }
        return connected;
    }

    // A standard key for the command of a tool key, beside its access key,
    // working anywhere in window. The same command sits in several bands, so
    // the key is one action of the window's rather than one per tool (which
    // Qt would find ambiguous and run none of): it clicks the first enabled
    // tool of that key, and does nothing while all of them are disabled.
    // Menus show the key beside the caption.
    void setShortcut(const QString& toolKey, const QKeySequence& keys, QWidget* window);
    QKeySequence shortcut(const QString& toolKey) const { return m_shortcuts.value(toolKey); }

  signals:
    void toolClick(tallowby::CommandTool* tool);
    void childBandChange(tallowby::CommandBand* band);

  private:
    friend class CommandBand;
    friend class CommandTool;
    std::vector<CommandBand*> m_bands;
    QHash<QString, QKeySequence> m_shortcuts;

    // A tab strip shown for a band with child bands; the pointers go null
    // when the window that owns the strip goes away.
    struct Strip {
        CommandBand* band;
        QPointer<QTabBar> tabs;
        QPointer<QStackedWidget> pages;
    };
    std::vector<Strip> m_strips;

    void toolTriggered(CommandTool* tool);
    void tabChanged(CommandBand* band, int index);
    void syncStrips(const CommandBand* band);
    static void syncStrip(const Strip& strip);
    static void trackWidget(CommandBand* band, QWidget* widget);
};

} // namespace tallowby
