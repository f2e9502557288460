#pragma once

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class GuidedSetupFlow;
class QTabWidget;
class QTimer;

namespace tvx {
class UpdateController;
}
namespace ui {
class AutoBackupRunner;
}

// The screens the main window hosts, in the order it creates them.
enum class Screen {
    Home,
    PeptidesCatalog,
    PeptidesByGoals,
    Watchlist,
    Injectables,
    Freezer,
    Fridge,
    RoomTemp,
    Supplies,
    Calculator,
    Cycles,
    Metrics,
    History,
    ArchivedVials,
    SettingsAbout,
};

// Calls the screen's refresh() when it declares one (a slot or invokable);
// a screen without it is left unchanged. Store errors propagate. By name,
// because the screens share no base class that declares it (and a test's
// stand-in screen is any QWidget with that slot).
bool refresh_screen(QWidget* screen);

// A workspace: a header card with title and subtitle over a tab group of its own.
class WorkspacePage : public QWidget {
    Q_OBJECT
public:
    WorkspacePage(const QString& title, const QString& subtitle, const QList<QPair<QWidget*, QString>>& tabs,
                  QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    // The screen of a sub-tab (built first when the window builds screens on demand).
    QWidget* screen(int index) const;
    void set_screen_resolver(std::function<QWidget*(int index)> resolve) { m_resolve = std::move(resolve); }
    // While set, changing the sub-tab refreshes nothing (the caller refreshes once itself).
    void set_refresh_on_change(bool on) { m_refresh_on_change = on; }

public Q_SLOTS:
    // Refreshes the sub-tab's screen; a store error it lets through is said on the screen.
    void refresh_current_tab(int index);

private:
    QTabWidget* m_tabs = nullptr;
    bool m_refresh_on_change = true;
    std::function<QWidget*(int index)> m_resolve;
};

// The program's single top-level window: five top tabs, four of them workspaces.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds one screen, never null; tests hand in their own to watch refreshes.
    using ScreenFactory = std::function<QWidget*(MainWindow*, Screen, QWidget* parent)>;

    static constexpr int INITIAL_WIDTH = 1180;
    static constexpr int INITIAL_HEIGHT = 760;
    static constexpr int MINIMUM_WIDTH = 1000;
    static constexpr int MINIMUM_HEIGHT = 650;

    explicit MainWindow(ScreenFactory factory = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    QTabWidget* main_tabs() const { return m_tabs; }
    // The screen, built now if it was not yet (Home is built with the window,
    // the others when their tab is first shown).
    QWidget* screen(Screen which) const;
    // The screen, or null while it has not been built.
    QWidget* screen_if_built(Screen which) const;
    // The screen at a navigation address (sub ignored for Home).
    QWidget* screen_at(int top, int sub = -1) const;
    WorkspacePage* workspace(int top) const;
    GuidedSetupFlow* guided_setup() const { return m_guided; }
    tvx::UpdateController* update_controller() const { return m_updates; }
    ui::AutoBackupRunner* auto_backup_runner() const { return m_auto_backup; }

    // The screen every address starts with, for the default factory.
    static QWidget* create_screen(MainWindow* window, Screen which, QWidget* parent = nullptr);

public Q_SLOTS:
    void navigate_to(int top, int sub = -1);
    void refresh_current_tab(int top);

    // The getting-started guide (non-modal, one at a time), beside the window.
    virtual void open_setup_wizard(bool automatic = false, int start_page = 0);
    // Turns the open guide to a page (the guided flow's step); opens nothing.
    virtual void follow_setup_wizard(int page);
    // The guided setup flow's, for callers that know only the window.
    void begin_guided_setup(int stage = 1);
    void end_guided_setup();
    void after_freezer_added();
    void open_feedback(const QString& feedback_type = QStringLiteral("Bug Report"));
    void open_disclaimer();
    // The update check of the Help menu, and the silent one after start-up.
    void check_for_updates();
    void check_for_updates_on_startup();

    // The library added an item: the inventory screens show it, and the guided flow follows.
    void after_library_inventory_added();
    // A backup replaced all data.
    void after_database_replaced();
    // From now on the daily automatic backup is written when due: now, and at
    // Home's first refresh of every new day (its timer refreshes it every two
    // minutes; the program's start calls this once the window is shown).
    void start_daily_backups();

Q_SIGNALS:
    // Relayed from the Settings screen once it is built, so that whoever follows
    // them (the reminders) needs no screen built for it.
    void reminder_settings_changed();
    void database_replaced();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build_screens(const ScreenFactory& factory);
    void build_tabs();
    void build_help_menu();
    QWidget* make_screen(Screen which);
    // Ties a new screen's reports to what follows them.
    void connect_screen(QWidget* made);
    void refresh_widget(QWidget* widget);

    QTabWidget* m_tabs = nullptr;
    ScreenFactory m_factory;
    QList<QWidget*> m_screens;          // indexed by Screen; null until built
    QList<QWidget*> m_slots;            // the stand-ins in the tabs of screens not built yet
    QList<WorkspacePage*> m_workspaces; // indexed by top tab; null for Home
    QPointer<QWidget> m_setup_wizard;
    tvx::UpdateController* m_updates = nullptr;
    ui::AutoBackupRunner* m_auto_backup = nullptr;
    bool m_daily_backups = false;
    GuidedSetupFlow* m_guided = nullptr;
    bool m_navigating = false;
};
