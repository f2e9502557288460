#include "main_window.h"

#include "app_info.h"
#include "guided_setup_flow.h"
#include "styles.h"
#include "ui/tools/calculator_widget.h"
#include "ui/tools/calendar_export_dialog.h"
#include "ui/tools/cycles_widget.h"
#include "ui/first_run/disclaimer_dialog.h"
#include "ui/first_run/setup_wizard.h"
#include "ui/inventory/freezer_widget.h"
#include "ui/inventory/fridge_widget.h"
#include "ui/home/home_widget.h"
#include "ui/inventory/injectables_widget.h"
#include "ui/records/settings_about_widget.h"
#include "ui/library/peptides_by_goals_widget.h"
#include "ui/library/peptides_catalog_widget.h"
#include "ui/library/watchlist_widget.h"
#include "ui/records/history_widget.h"
#include "ui/tools/metrics_widget.h"
#include "ui/help/feedback_dialog.h"
#include "update_manager_controller.h"
#include "ui/inventory/room_temp_widget.h"
#include "ui/inventory/supplies_widget.h"
#include "ui/records/archived_vials_widget.h"
#include "ui/records/auto_backup_runner.h"
#include "ui/common/framed_layout.h"
#include "ui/common/measured_tabs.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"

#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString WORKSPACE_STYLE = themed(R"(
QFrame#WorkspaceHeader {
    background-color: {panel};
    border: 1px solid {border};
    border-radius: 16px;
}
QFrame#WorkspaceHeader QLabel {
    background-color: transparent;
}
)");

// The menu bar and its Help menu, in the application's colours.
const QString MENU_STYLE = themed(R"(
QMenuBar {
    background-color: {background};
    padding: 2px 6px;
}
QMenuBar::item {
    background-color: transparent;
    padding: 5px 10px;
    border-radius: 8px;
}
QMenuBar::item:selected {
    background-color: {button_hover};
    color: {accent};
}
QMenu {
    background-color: {card};
    border: 1px solid {border};
    padding: 6px;
}
QMenu::item {
    background-color: transparent;
    padding: 7px 22px;
    border-radius: 8px;
}
QMenu::item:selected {
    background-color: {button_hover};
    color: {accent};
}
QMenu::separator {
    height: 1px;
    background-color: {border};
    margin: 5px 10px;
}
)");

// An empty subtitle decides the structure too: build_tabs() then puts the screen straight into the
// top tab and stores a null workspace for it.
struct TopTab {
    QString label;
    QString subtitle; // empty for a plain screen
};

// Index = top tab. The workspace title is its tab label.
const QList<TopTab> TOP_TABS = {
    {QStringLiteral("🏠 Home"), QString()},
    {QStringLiteral("🧬 Peptide Library"),
     QStringLiteral("Browse individual peptides or explore by goal, add anything straight to Inventory or your "
                    "Watchlist, and keep tabs on what you're considering.")},
    {QStringLiteral("📦 Inventory"),
     QStringLiteral("Manage injectables, reconstitution supplies, storage locations, and physical inventory.")},
    {QStringLiteral("🛠 Tools"), QStringLiteral("Calculators, dose planning, schedules, and progress utilities.")},
    {QStringLiteral("📚 Records"), QStringLiteral("Dose history, completed vials, and long-term records.")},
};

// build_tabs() never reads sub. It adds sub-tabs in table order, so the rows of one top tab must
// stand in the order of their sub values. Freezer, at 2/1, has to be the second row with top 2, or
// addresses and tabs would disagree.
struct ScreenPlace {
    Screen screen;
    int top;
    int sub; // -1 for the Home screen, which fills its top tab
    QString label;
};

// The navigation addresses: other modules (the guide, the Help menu) rely on them.
const QList<ScreenPlace> SCREEN_PLACES = {
    {Screen::Home, 0, -1, QStringLiteral("🏠 Home")},
    {Screen::PeptidesCatalog, 1, 0, QStringLiteral("🧬 Peptides")},
    {Screen::PeptidesByGoals, 1, 1, QStringLiteral("🎯 Peptides by Goal")},
    {Screen::Watchlist, 1, 2, QStringLiteral("👀 Watchlist")},
    {Screen::Injectables, 2, 0, QStringLiteral("💉 Injectables")},
    {Screen::Freezer, 2, 1, QStringLiteral("❄️ Freezer")},
    {Screen::Fridge, 2, 2, QStringLiteral("🧊 Fridge")},
    {Screen::RoomTemp, 2, 3, QStringLiteral("🌡️ Room Temp")},
    {Screen::Supplies, 2, 4, QStringLiteral("📦 Supplies")},
    {Screen::Calculator, 3, 0, QStringLiteral("🧮 Calculator")},
    {Screen::Cycles, 3, 1, QStringLiteral("📅 Schedule")},
    {Screen::Metrics, 3, 2, QStringLiteral("📊 Metrics")},
    {Screen::History, 4, 0, QStringLiteral("📖 History")},
    {Screen::ArchivedVials, 4, 1, QStringLiteral("📁 Archived Vials")},
    {Screen::SettingsAbout, 4, 2, QStringLiteral("⚙️ Settings / About")},
};

// Finds the row by its screen value and returns a reference into the constant table, which stays
// valid while the program runs.
const ScreenPlace& place_of(Screen which) {
    for (const ScreenPlace& place : SCREEN_PLACES) {
        if (place.screen == which)
            return place;
    }
    // A value without a row gets Home's row, so callers always have a label and an address to work
    // with.
    return SCREEN_PLACES.first();
}

} // namespace

// clang-format off
// ---- Screens ----------------------------------------------------------------
// One line per screen; connect_screen() ties the reports of the new one.
QWidget* MainWindow::create_screen(MainWindow* window, Screen which, QWidget* parent)
{
    switch (which) {
    case Screen::Home:
        return new ui::HomeWidget([window] { window->open_setup_wizard(); }, parent,
                                  ui::HomeWidget::FirstBuild::FirstScreenFirst);
    case Screen::PeptidesCatalog: return new ui::PeptidesCatalogWidget(parent);
    case Screen::PeptidesByGoals: return new ui::PeptidesByGoalsWidget(parent);
    case Screen::Watchlist:       return new ui::WatchlistWidget(parent);
    case Screen::Injectables:     return new ui::InjectablesWidget(parent);
    case Screen::Freezer:         return new ui::FreezerWidget(parent);
    case Screen::Fridge:          return new ui::FridgeWidget(parent);
    case Screen::RoomTemp:        return new ui::RoomTempWidget(parent);
    case Screen::Supplies:        return new ui::SuppliesWidget(parent);
    case Screen::Calculator:      return new ui::CalculatorWidget(parent);
    case Screen::Cycles:          return new ui::CyclesWidget(parent);
    case Screen::Metrics:         return new ui::MetricsWidget(parent);
    case Screen::History:         return new ui::HistoryWidget(parent);
    case Screen::ArchivedVials:   return new ui::ArchivedVialsWidget(parent);
    case Screen::SettingsAbout:   return new ui::SettingsAboutWidget(parent);
    }
    return nullptr; // -Wswitch names a screen missing above
}
// clang-format on

bool refresh_screen(QWidget* screen) {
    // The lookup wants the exact signature, so a refresh that only exists with required arguments
    // does not count. A null screen also gives false.
    if (!screen || screen->metaObject()->indexOfMethod("refresh()") < 0)
        return false;
    // The direct call finishes before this function returns, so an exception from the screen
    // reaches the caller's try block instead of surfacing later in the event loop.
    QMetaObject::invokeMethod(screen, "refresh", Qt::DirectConnection);
    return true;
}

// ---- WorkspacePage ----------------------------------------------------------

WorkspacePage::WorkspacePage(const QString& title, const QString& subtitle, const QList<QPair<QWidget*, QString>>& tabs,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("WorkspacePage"));
    setStyleSheet(WORKSPACE_STYLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto* header = new QFrame(this);
    ui::titled_frame(header, QStringLiteral("WorkspaceHeader"), title, subtitle, QMargins(18, 14, 18, 14), 4);
    layout->addWidget(header);

    m_tabs = new ui::TabWidget(this);
    m_tabs->setObjectName(QStringLiteral("WorkspaceTabs"));
    for (const auto& [screen, label] : tabs)
        m_tabs->addTab(screen, label);
    layout->addWidget(m_tabs, 1);
    // Connected after the tabs are in, so building the page refreshes nothing.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_refresh_on_change)
            refresh_current_tab(index);
    });
}

QWidget* WorkspacePage::screen(int index) const {
    if (index < 0 || index >= m_tabs->count())
        return nullptr;
    return m_resolve ? m_resolve(index) : m_tabs->widget(index);
}

void WorkspacePage::refresh_current_tab(int index) {
    QWidget* shown = screen(index);
    if (!shown)
        return;
    if (ui::postpone_refresh(shown, [this] { refresh_current_tab(m_tabs->currentIndex()); }))
        return;
    // Screens say a failed read themselves; this catches what one let through.
    ui::read_or_keep(shown, [shown] { refresh_screen(shown); });
}

// ---- MainWindow -------------------------------------------------------------

MainWindow::MainWindow(ScreenFactory factory, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(tvx::full_title());
    resize(INITIAL_WIDTH, INITIAL_HEIGHT);
    setMinimumSize(MINIMUM_WIDTH, MINIMUM_HEIGHT);
    const QIcon icon(tvx::resource_path(QStringLiteral("assets/tvx_icon.ico")));
    if (!icon.isNull())
        setWindowIcon(icon);

    GuidedSetupHost guided;
    guided.navigate_to = [this](int top, int sub) { navigate_to(top, sub); };
    guided.follow_guide = [this](int page) { follow_setup_wizard(page); };
    m_guided = new GuidedSetupFlow(std::move(guided), this);

    // Before the menu, which calls it.
    m_updates = new tvx::UpdateController(this);
    // Before the screens, which show what it did.
    m_auto_backup = new ui::AutoBackupRunner(this);
    build_screens(factory ? factory : ScreenFactory(&MainWindow::create_screen));
    build_tabs();
    build_help_menu();
}

MainWindow::~MainWindow() = default;

void MainWindow::build_screens(const ScreenFactory& factory) {
    // Home is built with the tabs (build_tabs asks for it); every other screen
    // when its tab is first shown (or someone asks for it), so that the start
    // builds only what it shows.
    m_factory = factory;
    for (int i = 0; i < SCREEN_PLACES.size(); ++i) {
        m_screens.append(nullptr);
        m_slots.append(nullptr);
    }
}

QWidget* MainWindow::make_screen(Screen which) {
    const int index = static_cast<int>(which);
    // Built where it will be shown: a screen built without a parent is styled
    // once on its own and then all over again when its tab takes it in.
    QWidget* parent = nullptr;
    if (QWidget* stand_in = m_slots.at(index))
        parent = stand_in->parentWidget();
    else if (m_tabs && place_of(which).sub < 0)
        parent = m_tabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QWidget* made = m_factory(this, which, parent);
    Q_ASSERT_X(made, "MainWindow::make_screen", "the factory builds every screen");
    m_screens[index] = made;
    connect_screen(made);

    // Put it in place of the stand-in its tab has held so far.
    if (QWidget* stand_in = m_slots.at(index)) {
        m_slots[index] = nullptr;
        const ScreenPlace& place = place_of(which);
        if (WorkspacePage* page = workspace(place.top)) {
            QTabWidget* tabs = page->tabs();
            const int tab = tabs->indexOf(stand_in);
            const int current = tabs->currentIndex();
            const QSignalBlocker blocker(tabs);
            tabs->removeTab(tab);
            tabs->insertTab(tab, made, place.label);
            tabs->setCurrentIndex(current);
        }
        stand_in->deleteLater();
    }
    return made;
}

void MainWindow::build_tabs() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new ui::TabWidget(central);
    m_tabs->setObjectName(QStringLiteral("MainTabs"));
    layout->addWidget(m_tabs);
    setCentralWidget(central);

    for (int top = 0; top < TOP_TABS.size(); ++top) {
        const TopTab& tab = TOP_TABS.at(top);
        if (tab.subtitle.isEmpty()) {
            m_workspaces.append(nullptr);
            m_tabs->addTab(screen_at(top), tab.label);
            continue;
        }
        QList<QPair<QWidget*, QString>> pages;
        QList<Screen> page_screens;
        for (const ScreenPlace& place : SCREEN_PLACES) {
            if (place.top != top)
                continue;
            const int index = static_cast<int>(place.screen);
            QWidget* shown = m_screens.at(index);
            if (!shown) {
                // An empty stand-in until the tab is first shown.
                shown = new QWidget;
                shown->setObjectName(QStringLiteral("ScreenStandIn"));
                m_slots[index] = shown;
            }
            pages.append({shown, place.label});
            page_screens.append(place.screen);
        }
        auto* page = new WorkspacePage(tab.label, tab.subtitle, pages);
        page->set_screen_resolver([this, page_screens](int index) { return screen(page_screens.value(index)); });
        m_workspaces.append(page);
        m_tabs->addTab(page, tab.label);
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_navigating)
            refresh_current_tab(index);
    });
}

void MainWindow::build_help_menu() {
    menuBar()->setStyleSheet(MENU_STYLE);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    help->addAction(QStringLiteral("Open Setup Wizard"), this, [this] { open_setup_wizard(false, 0); });
    help->addSeparator();
    help->addAction(QStringLiteral("Check for Updates..."), this, &MainWindow::check_for_updates);
    help->addSeparator();
    help->addAction(QStringLiteral("Report a Bug..."), this, [this] { open_feedback(QStringLiteral("Bug Report")); });
    help->addAction(QStringLiteral("Suggest a Feature..."), this,
                    [this] { open_feedback(QStringLiteral("Feature Request")); });
    help->addAction(QStringLiteral("Contact Support..."), this,
                    [this] { open_feedback(QStringLiteral("Support Question")); });
    help->addSeparator();
    help->addAction(QStringLiteral("Disclaimer..."), this, &MainWindow::open_disclaimer);
    // The address of Settings / About in SCREEN_PLACES; it has to change along with that row.
    help->addAction(QStringLiteral("Settings / About"), this, [this] { navigate_to(4, 2); });
}

void MainWindow::connect_screen(QWidget* made) {
    // By class, so the compiler checks every signal; a stand-in screen (tests) reports nothing.
    if (auto* injectables = qobject_cast<ui::InjectablesWidget*>(made))
        connect(injectables, &ui::InjectablesWidget::inventory_item_added, m_guided,
                &GuidedSetupFlow::after_inventory_added);
    if (auto* freezer = qobject_cast<ui::FreezerWidget*>(made)) {
        connect(freezer, &ui::FreezerWidget::freezer_vial_added, m_guided, &GuidedSetupFlow::after_freezer_added);
        connect(freezer, &ui::FreezerWidget::vial_mixed, m_guided, &GuidedSetupFlow::after_vial_mixed);
    }
    if (auto* catalog = qobject_cast<ui::PeptidesCatalogWidget*>(made))
        connect(catalog, &ui::PeptidesCatalogWidget::added_to_inventory, this,
                &MainWindow::after_library_inventory_added);
    if (auto* goals = qobject_cast<ui::PeptidesByGoalsWidget*>(made))
        connect(goals, &ui::PeptidesByGoalsWidget::added_to_inventory, this,
                &MainWindow::after_library_inventory_added);
    if (auto* settings = qobject_cast<ui::SettingsAboutWidget*>(made)) {
        settings->set_auto_backup_runner(m_auto_backup);
        connect(settings, &ui::SettingsAboutWidget::database_replaced, this, &MainWindow::after_database_replaced);
        connect(settings, &ui::SettingsAboutWidget::reminder_settings_changed, this,
                &MainWindow::reminder_settings_changed);
    }
    if (auto* home = qobject_cast<ui::HomeWidget*>(made)) {
        // A failed daily backup is told once on Home, never in a box; a later
        // one that worked takes the line away.
        connect(m_auto_backup, &ui::AutoBackupRunner::backup_failed, home,
                [this, home] { home->set_notice_line(m_auto_backup->take_home_alert_line()); });
        connect(m_auto_backup, &ui::AutoBackupRunner::backup_written, home, [home] { home->set_notice_line({}); });
        // Home refreshes every two minutes whichever tab is shown: the one
        // place a new day is noticed while the window stays open.
        connect(home, &ui::HomeWidget::refreshed, this, [this] {
            if (m_daily_backups)
                m_auto_backup->run_if_due();
        });
        // The calendar file the user keeps up to date follows the same tick.
        connect(home, &ui::HomeWidget::refreshed, new ui::CalendarSync(this), &ui::CalendarSync::check);
    }
}

// Asking is enough to build the screen, so code that only wants to act on existing ones should use
// screen_if_built(). A value outside the list gives null.
QWidget* MainWindow::screen(Screen which) const {
    const int index = static_cast<int>(which);
    if (index < 0 || index >= m_screens.size())
        return nullptr;
    if (QWidget* made = m_screens.at(index))
        return made;
    // Built on first use: asking for a screen is what shows or reaches it.
    return const_cast<MainWindow*>(this)->make_screen(which);
}

QWidget* MainWindow::screen_if_built(Screen which) const {
    return m_screens.value(static_cast<int>(which));
}

// Home's negative sub matches whatever sub is asked for. A workspace screen needs its exact sub,
// so top 2 with the default -1 gives null. A match is built if needed.
QWidget* MainWindow::screen_at(int top, int sub) const {
    for (const ScreenPlace& place : SCREEN_PLACES) {
        if (place.top == top && (place.sub == sub || place.sub < 0))
            return screen(place.screen);
    }
    return nullptr;
}

// Null both for Home and for an index outside the list.
WorkspacePage* MainWindow::workspace(int top) const {
    return m_workspaces.value(top);
}

// Moves to an address and refreshes what is shown there, even if it was already showing and no tab
// changed. A top outside the tabs does nothing, while an unusable sub leaves that workspace on its
// present sub-tab. For example, 2 and 1 open Inventory at Freezer.
void MainWindow::navigate_to(int top, int sub) {
    if (top < 0 || top >= m_tabs->count())
        return;
    WorkspacePage* page = workspace(top);
    // One refresh of the screen that ends up shown, not one per tab switch on the way.
    m_navigating = true;
    // Two switches are needed: m_navigating silences the top tabs, and this one the sub-tabs of
    // the target page.
    if (page)
        page->set_refresh_on_change(false);
    m_tabs->setCurrentIndex(top);
    if (page && sub >= 0 && sub < page->tabs()->count())
        page->tabs()->setCurrentIndex(sub);
    if (page)
        page->set_refresh_on_change(true);
    m_navigating = false;
    // With both handlers silenced, this call is also what builds the target screen when it is
    // reached for the first time.
    refresh_current_tab(top);
}

void MainWindow::refresh_current_tab(int top) {
    if (WorkspacePage* page = workspace(top)) {
        refresh_widget(page->screen(page->tabs()->currentIndex()));
        return;
    }
    refresh_widget(screen_at(top));
}

void MainWindow::after_database_replaced() {
    // As after a start: every screen reads the restored data again.
    for (QWidget* each : std::as_const(m_screens))
        refresh_widget(each);
    Q_EMIT database_replaced();
}

void MainWindow::start_daily_backups() {
    m_daily_backups = true;
    m_auto_backup->run_if_due();
}

void MainWindow::refresh_widget(QWidget* widget) {
    if (!widget)
        return;
    // Not while a dialog or question is open: the refresh could delete the card that owns it.
    if (ui::postpone_refresh(widget, [this, widget] { refresh_widget(widget); }))
        return;
    // No message box: a refresh follows every activation of the window, so a
    // box would come back each time it is closed. The screen keeps what it
    // shows and says so in its own line.
    ui::read_or_keep(widget, [widget] { refresh_screen(widget); });
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Coming back from a dialog or another program refreshes the shown screen, so it picks up what
    // changed in the meantime.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        refresh_current_tab(m_tabs->currentIndex());
    } else if (event->type() == QEvent::WindowStateChange && isMaximized()) {
        // Nudging the size makes every layout recompute at the maximised size.
        QTimer::singleShot(0, this, [this] {
            const QSize current = size();
            // Setting the same size would cause no layout pass, hence one pixel less and back
            // again.
            resize(current.width(), current.height() - 1);
            resize(current);
        });
    }
}

// ---- Dialogs ----------------------------------------------------------------

void MainWindow::open_setup_wizard(bool automatic, int start_page) {
    if (m_setup_wizard && m_setup_wizard->isVisible()) {
        m_setup_wizard->raise();
        m_setup_wizard->activateWindow();
        return;
    }
    ui::GuideHost host;
    host.navigate_to = [this](int top, int sub) { navigate_to(top, sub); };
    host.begin_guided_setup = [this](int stage) { m_guided->begin_guided_setup(stage); };
    host.end_guided_setup = [this] { m_guided->end_guided_setup(); };
    host.show_window = [this] {
        show();
        raise();
        activateWindow();
    };
    auto* guide = new ui::SetupWizard(std::move(host), this, automatic, start_page);
    m_setup_wizard = guide;
    // Beside the window, so the buttons it names stay in sight.
    if (const QScreen* screen = QWidget::screen()) {
        const ui::GuidePlacement place = ui::place_beside(frameGeometry(), screen->availableGeometry(), guide->size());
        if (place.window_position)
            move(*place.window_position);
        guide->resize(place.guide.size());
        guide->move(place.guide.topLeft());
    }
    guide->show();
}

void MainWindow::follow_setup_wizard(int page) {
    if (auto* guide = qobject_cast<ui::SetupWizard*>(m_setup_wizard.data()); guide && guide->isVisible())
        guide->show_page(page);
}

void MainWindow::open_feedback(const QString& feedback_type) {
    ui::FeedbackDialog dialog(this, feedback_type);
    dialog.exec();
}

void MainWindow::open_disclaimer() {
    ui::DisclaimerDialog dialog(this, false);
    dialog.exec();
}

void MainWindow::check_for_updates() {
    m_updates->check_for_updates(false);
}

void MainWindow::check_for_updates_on_startup() {
    m_updates->check_for_updates_on_startup();
}

// ---- Guided setup flow ------------------------------------------------------

void MainWindow::begin_guided_setup(int stage) {
    m_guided->begin_guided_setup(stage);
}

void MainWindow::end_guided_setup() {
    m_guided->end_guided_setup();
}

void MainWindow::after_freezer_added() {
    m_guided->after_freezer_added();
}

void MainWindow::after_library_inventory_added() {
    // A screen not built yet shows the new item when it is first shown.
    if (QWidget* injectables = screen_if_built(Screen::Injectables))
        refresh_widget(injectables);
    if (QWidget* watchlist = screen_if_built(Screen::Watchlist))
        refresh_widget(watchlist);
    m_guided->after_inventory_added();
}
