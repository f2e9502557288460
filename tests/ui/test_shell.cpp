/*
 * Drives the main window as a user or a screen would and checks its tabs, screens built on demand,
 * Help menu, daily backup notice and getting-started flow. ProbeWindow passes MainWindow a factory
 * that puts a counting ProbeScreen behind each tab, so a test can compare refresh counts before
 * and after a step, and it records guide calls instead of opening the guide. Tests that need real
 * texts, classes or signals use a plain MainWindow or let ProbeWindow build one real screen. Tests
 * share the settings store and the log of shown prompts; the database is reset before each test
 * function and data row, while the prompt log is cleared by tests that count on it. Functions
 * ending in _data fill the table that the function of the same name reads with QFETCH.
 */
#include "support/test_support.h"
#include "support/modal_driver.h"

#include "guided_setup_flow.h"
#include "main_window.h"
#include "ui/first_run/disclaimer_dialog.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/home/home_widget.h"
#include "ui/inventory/freezer_widget.h"
#include "ui/inventory/injectables_widget.h"
#include "ui/library/peptides_by_goals_widget.h"
#include "ui/library/peptides_catalog_widget.h"
#include "ui/records/auto_backup_runner.h"
#include "ui/records/settings_about_widget.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <stdexcept>

using namespace ui;

using namespace db;

// A screen that counts its refreshes and can fail them.
class ProbeScreen : public QWidget {
    Q_OBJECT
public:
    // The initialiser which(which) sets the member from the parameter of the same name; inside the
    // parentheses the parameter hides the member.
    explicit ProbeScreen(Screen which, QWidget* parent = nullptr) : QWidget(parent), which(which) {}
    Screen which;
    // Starts at 0 and is raised only by refresh(), so a probe that was built but never shown still
    // reads 0.
    int refreshes = 0;
    bool fail = false;

public Q_SLOTS:
    // Counts before it throws, so a failed refresh is counted too. It has to be a slot the
    // meta-object knows, as the real screens are also held to a slot named refresh().
    void refresh() {
        ++refreshes;
        if (fail)
            throw StoreError(QStringLiteral("database is locked"));
    }
};

// Probe screens (but the real one of `real`); records what the window asks of the getting-started guide.
class ProbeWindow : public MainWindow {
    Q_OBJECT
public:
    // The factory captures `real` by value because MainWindow keeps building screens after this
    // constructor's argument is gone. With no argument the optional is empty and every screen is a
    // probe.
    explicit ProbeWindow(std::optional<Screen> real = {})
        : MainWindow([real](MainWindow* window, Screen which, QWidget* parent) -> QWidget* {
              // An empty optional compares unequal to any Screen value, so this one test covers
              // both "no real screen" and "a different screen".
              return real == which ? create_screen(window, which, parent) : new ProbeScreen(which);
          }) {}
    // Each pair holds the automatic flag first and the start page second, in call order; the Help
    // menu entry gives {false, 0}.
    QList<QPair<bool, int>> guide_requests;
    QList<int> guide_follows; // the pages the open guide was turned to
    // Neither override calls the base class, so no guide window opens during a test and the two
    // lists are the whole record of what was asked.
    void open_setup_wizard(bool automatic, int start_page) override { guide_requests.append({automatic, start_page}); }
    void follow_setup_wizard(int page) override { guide_follows.append(page); }

    // Null when the screen is the real one this window was built with. It goes through screen(),
    // which builds a screen not built yet, so calling it changes what exists; use
    // screen_if_built() to check that a screen is still unbuilt.
    ProbeScreen* probe(Screen which) const { return qobject_cast<ProbeScreen*>(screen(which)); }
    // Returns the sub-tab index of the main tab now shown, or -1 on Home, which has no workspace
    // page.
    int current_sub() const {
        WorkspacePage* page = workspace(main_tabs()->currentIndex());
        return page ? page->tabs()->currentIndex() : -1;
    }
};

// Emits a real screen's own signal; false when the screen is not of that class.
using Emit = std::function<bool(QWidget*)>;
// Turns a pointer to a widget's signal into a callable that works on a plain QWidget. W is deduced
// from the pointer, so emitting(&FreezerWidget::vial_mixed) casts to FreezerWidget, and on any
// other class it emits nothing and returns false, which guided_flow() treats as a failed test.
template <class W> Emit emitting(void (W::*signal)()) {
    return [signal](QWidget* screen) {
        auto* widget = qobject_cast<W*>(screen);
        if (widget)
            Q_EMIT(widget->*signal)();
        return widget != nullptr;
    };
}

using FlowCall = std::function<void(GuidedSetupFlow*)>;

// QTest data columns keep their values in QVariant, which needs these types declared to the
// meta-type system. The macro must stand at global scope, ahead of the first addColumn or QFETCH
// that names the type.
Q_DECLARE_METATYPE(Screen)
Q_DECLARE_METATYPE(Emit)
Q_DECLARE_METATYPE(FlowCall)

class TestShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once, before the first test function.
    void initTestCase() { tvx_test::init_test_environment(); }
    // QtTest runs this before each test function and again before each data row, so settings
    // written by one row, or a table dropped by one, do not reach the next.
    void init() { tvx_test::reset_database(); }

    void window_frame() {
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Tressvane v1.1.7"));
        QCOMPARE(window.size(), QSize(1180, 760));
        QCOMPARE(window.minimumSize(), QSize(1000, 650));
        QCOMPARE(window.main_tabs()->objectName(), QStringLiteral("MainTabs"));
        const QStringList expected = {QStringLiteral("🏠 Home"), QStringLiteral("🧬 Peptide Library"),
                                      QStringLiteral("📦 Inventory"), QStringLiteral("🛠 Tools"),
                                      QStringLiteral("📚 Records")};
        // Comparing the whole list checks the number, order and text of the tabs in one go, so an
        // added or swapped tab fails here.
        QStringList labels;
        for (int i = 0; i < window.main_tabs()->count(); ++i)
            labels.append(window.main_tabs()->tabText(i));
        QCOMPARE(labels, expected);
        // Home sits directly in the main tab widget, with no WorkspacePage around it, so there is
        // no page to return for index 0.
        QVERIFY(window.workspace(0) == nullptr);
        QCOMPARE(window.main_tabs()->widget(0), window.screen(Screen::Home));
        const QMargins margins = window.centralWidget()->layout()->contentsMargins();
        QCOMPARE(margins, QMargins(0, 0, 0, 0));
        QCOMPARE(window.centralWidget()->layout()->spacing(), 0);
    }

    // One row for each sub-tab. The row name is the address itself, so a failure report such as
    // "2,3" says which tab moved. A new sub-tab placed before others shifts their indexes and
    // needs its rows changed along with the code that navigates by number.
    void sub_tab_addresses_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("screen_class"); // what the window builds there, namespace ui
        QTest::newRow("1,0") << 1 << 0 << QStringLiteral("🧬 Peptides") << Screen::PeptidesCatalog
                             << "PeptidesCatalogWidget";
        QTest::newRow("1,1") << 1 << 1 << QStringLiteral("🎯 Peptides by Goal") << Screen::PeptidesByGoals
                             << "PeptidesByGoalsWidget";
        QTest::newRow("1,2") << 1 << 2 << QStringLiteral("👀 Watchlist") << Screen::Watchlist << "WatchlistWidget";
        QTest::newRow("2,0") << 2 << 0 << QStringLiteral("💉 Injectables") << Screen::Injectables << "InjectablesWidget";
        QTest::newRow("2,1") << 2 << 1 << QStringLiteral("❄️ Freezer") << Screen::Freezer << "FreezerWidget";
        QTest::newRow("2,2") << 2 << 2 << QStringLiteral("🧊 Fridge") << Screen::Fridge << "FridgeWidget";
        QTest::newRow("2,3") << 2 << 3 << QStringLiteral("🌡️ Room Temp") << Screen::RoomTemp << "RoomTempWidget";
        QTest::newRow("2,4") << 2 << 4 << QStringLiteral("📦 Supplies") << Screen::Supplies << "SuppliesWidget";
        QTest::newRow("3,0") << 3 << 0 << QStringLiteral("🧮 Calculator") << Screen::Calculator << "CalculatorWidget";
        QTest::newRow("3,1") << 3 << 1 << QStringLiteral("📅 Schedule") << Screen::Cycles << "CyclesWidget";
        QTest::newRow("3,2") << 3 << 2 << QStringLiteral("📊 Metrics") << Screen::Metrics << "MetricsWidget";
        QTest::newRow("4,0") << 4 << 0 << QStringLiteral("📖 History") << Screen::History << "HistoryWidget";
        QTest::newRow("4,1") << 4 << 1 << QStringLiteral("📁 Archived Vials") << Screen::ArchivedVials
                             << "ArchivedVialsWidget";
        QTest::newRow("4,2") << 4 << 2 << QStringLiteral("⚙️ Settings / About") << Screen::SettingsAbout
                             << "SettingsAboutWidget";
    }

    // The addresses are an interface: the guide and the Help menu navigate by them.
    void sub_tab_addresses() {
        QFETCH(int, top);
        QFETCH(int, sub);
        QFETCH(QString, label);
        QFETCH(Screen, screen);
        QFETCH(QString, screen_class);
        ProbeWindow window;
        WorkspacePage* page = window.workspace(top);
        QVERIFY(page);
        QCOMPARE(page->tabs()->objectName(), QStringLiteral("WorkspaceTabs"));
        QCOMPARE(page->tabs()->tabText(sub), label);
        // The page and the window must hand out the same object for one address, so lookup by
        // position and lookup by Screen value cannot drift apart.
        QCOMPARE(page->screen(sub), window.screen(screen));
        QCOMPARE(window.probe(screen)->which, screen);

        ProbeScreen* target = window.probe(screen);
        // The target was already built by the lookups above, so the count is taken here and only
        // the refreshes caused by navigate_to() are measured.
        const int before = target->refreshes;
        window.navigate_to(top, sub);
        QCOMPARE(window.main_tabs()->currentIndex(), top);
        QCOMPARE(window.current_sub(), sub);
        QVERIFY(target->refreshes > before);

        // The real screen at the address, refreshed through its refresh() slot.
        MainWindow plain;
        // The probe window cannot show which real class belongs to an address, as its factory
        // makes probes, so a second window with the default factory is asked.
        QWidget* real = plain.screen_at(top, sub);
        QVERIFY(real);
        QCOMPARE(QString::fromLatin1(real->metaObject()->className()), QStringLiteral("ui::") + screen_class);
        // indexOfSlot() gives -1 for a name the meta-object does not list, so a refresh() that is
        // an ordinary method and not a slot fails here.
        QVERIFY(real->metaObject()->indexOfSlot("refresh()") >= 0);
    }

    void workspace_headers_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("library") << 1 << QStringLiteral("🧬 Peptide Library")
                                 << QStringLiteral("Browse individual peptides or explore by goal, add anything "
                                                   "straight to Inventory or your Watchlist, and keep tabs on what "
                                                   "you're considering.");
        QTest::newRow("inventory") << 2 << QStringLiteral("📦 Inventory")
                                   << QStringLiteral("Manage injectables, reconstitution supplies, storage locations, "
                                                     "and physical inventory.");
        QTest::newRow("tools") << 3 << QStringLiteral("🛠 Tools")
                               << QStringLiteral("Calculators, dose planning, schedules, and progress utilities.");
        QTest::newRow("records") << 4 << QStringLiteral("📚 Records")
                                 << QStringLiteral("Dose history, completed vials, and long-term records.");
    }

    void workspace_headers() {
        QFETCH(int, top);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        MainWindow window;
        WorkspacePage* page = window.workspace(top);
        QVERIFY(page);
        auto* header = page->findChild<QFrame*>(QStringLiteral("WorkspaceHeader"));
        QVERIFY(header);
        auto* title_label = header->findChild<QLabel*>(QStringLiteral("SectionTitle"));
        auto* subtitle_label = header->findChild<QLabel*>(QStringLiteral("MutedText"));
        // A failed QVERIFY leaves the test function at once, which keeps the lines below from
        // using a null label.
        QVERIFY(title_label && subtitle_label);
        QCOMPARE(title_label->text(), title);
        QCOMPARE(subtitle_label->text(), subtitle);
        QVERIFY(subtitle_label->wordWrap());
        QCOMPARE(page->layout()->contentsMargins(), QMargins(18, 18, 18, 18));
        QCOMPARE(page->layout()->spacing(), 12);
        QCOMPARE(header->layout()->contentsMargins(), QMargins(18, 14, 18, 14));
    }

    // Walks through Inventory, one of its other sub-tabs, Home and back, and demands exact counts.
    // An extra refresh on a tab change fails as much as a missing one.
    void tab_changes_refresh_the_screen_shown() {
        ProbeWindow window;
        window.main_tabs()->setCurrentIndex(2);
        QCOMPARE(window.probe(Screen::Injectables)->refreshes, 1);
        window.workspace(2)->tabs()->setCurrentIndex(3);
        QCOMPARE(window.probe(Screen::RoomTemp)->refreshes, 1);
        window.main_tabs()->setCurrentIndex(0);
        QCOMPARE(window.probe(Screen::Home)->refreshes, 1);
        // Back to Inventory: the sub-tab left current is the one refreshed.
        window.main_tabs()->setCurrentIndex(2);
        // Room Temp had one refresh from the sub-tab change and gets its second on the return;
        // Injectables keeps the single one from the first visit, as its sub-tab is no longer
        // current.
        QCOMPARE(window.probe(Screen::RoomTemp)->refreshes, 2);
        QCOMPARE(window.probe(Screen::Injectables)->refreshes, 1);
    }

    // The window builds Home at once and every other screen when its tab is first shown.
    void screens_are_built_when_first_shown() {
        QList<Screen> built;
        QHash<Screen, QWidget*> built_under;
        // Notes each screen in the order it is built, with the parent it was given. Unlike the
        // ProbeWindow factory it passes that parent on to the probe, because the test compares it
        // with the widget's final parent.
        MainWindow window([&built, &built_under](MainWindow*, Screen which, QWidget* parent) -> QWidget* {
            built.append(which);
            built_under.insert(which, parent);
            return new ProbeScreen(which, parent);
        });
        QCOMPARE(built, QList<Screen>{Screen::Home});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing the window must not build anything beyond Home, so the list is checked again
        // after the window is really on screen.
        QCOMPARE(built, QList<Screen>{Screen::Home});

        // The Inventory tab shows its first sub-tab: only that screen is built, and refreshed.
        window.main_tabs()->setCurrentIndex(2);
        QCOMPARE(built, (QList<Screen>{Screen::Home, Screen::Injectables}));
        // The cast needs no check at run time, since the factory above makes nothing but
        // ProbeScreen objects. screen_if_built() is used because screen() would build the screen
        // and hide a failure.
        auto* injectables = static_cast<ProbeScreen*>(window.screen_if_built(Screen::Injectables));
        QVERIFY(injectables);
        QCOMPARE(injectables->refreshes, 1);
        // Each screen is built under the widget that shows it, so it is styled once,
        // not again when its tab takes it in.
        for (Screen which : {Screen::Home, Screen::Injectables}) {
            // QHash::value() returns null for a missing key, so this fails both for a screen never
            // built and for one built without a parent.
            QVERIFY(built_under.value(which));
            QCOMPARE(built_under.value(which), window.screen_if_built(which)->parentWidget());
        }
        QCOMPARE(window.workspace(2)->tabs()->currentWidget(), injectables);
        QVERIFY(injectables->isVisible());

        window.navigate_to(2, 2);
        QCOMPARE(built.last(), Screen::Fridge);
        QCOMPARE(window.workspace(2)->tabs()->currentIndex(), 2);
        QCOMPARE(window.workspace(2)->tabs()->tabText(2), QStringLiteral("🧊 Fridge"));
        QCOMPARE(static_cast<ProbeScreen*>(window.screen_if_built(Screen::Fridge))->refreshes, 1);
        // Going straight to sub-tab 2 must not build sub-tab 1 on the way.
        QVERIFY(!window.screen_if_built(Screen::Freezer));
        // Asking for a screen builds it in its place without switching to it.
        QWidget* freezer = window.screen(Screen::Freezer);
        QCOMPARE(window.workspace(2)->tabs()->widget(1), freezer);
        QCOMPARE(window.workspace(2)->tabs()->currentIndex(), 2);
        QCOMPARE(static_cast<ProbeScreen*>(freezer)->refreshes, 0);
        // Home, Injectables, Fridge and Freezer: asking for the Freezer added one screen, and no
        // lookup built a screen twice.
        QCOMPARE(built.size(), 4);
    }

    // Leaves Tools on sub-tab 2, goes to Inventory and returns without naming a sub-tab. The page
    // must still be on sub-tab 2, and it is that screen which is refreshed.
    void navigate_without_sub_refreshes_the_top_screen() {
        ProbeWindow window;
        window.navigate_to(3, 2);
        window.navigate_to(2);
        window.navigate_to(3);
        QCOMPARE(window.current_sub(), 2);
        // One refresh from navigate_to(3, 2) and one from the return. The exact count also shows
        // that changing main tab and sub-tab in one call refreshes the target once, not twice.
        QCOMPARE(window.probe(Screen::Metrics)->refreshes, 2);
        window.navigate_to(0);
        QCOMPARE(window.main_tabs()->currentIndex(), 0);
        QCOMPARE(window.probe(Screen::Home)->refreshes, 1);
    }

    void activation_refreshes_the_current_screen() {
        ProbeWindow window;
        window.navigate_to(4, 0);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const int before = window.probe(Screen::History)->refreshes;
        // At least one refresh comes from navigate_to() and one from the window becoming active.
        // The lower bound leaves room for further activations while the window is first shown; the
        // checks below count from this number.
        QVERIFY(before >= 2);

        // Away to another window and back.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Losing activation must not refresh; only coming back does, and then exactly once.
        QCOMPARE(window.probe(Screen::History)->refreshes, before);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.probe(Screen::History)->refreshes, before + 1);
        QCOMPARE(window.probe(Screen::ArchivedVials)->refreshes, 0);
    }

    // Said on the screen, never in a box: refreshes follow every activation of
    // the window, so a box would come back each time it is closed.
    void failing_refresh_is_said_on_the_screen() {
        // The log of shown prompts outlives a single test, so entries left by an earlier one would
        // break the isEmpty() checks below.
        prompts::clear_shown();
        ProbeWindow window;
        // Looking the probe up builds it before it is shown, which is what allows `fail` to be set
        // ahead of its first refresh.
        ProbeScreen* fridge = window.probe(Screen::Fridge);
        fridge->fail = true;
        window.navigate_to(2, 2);
        window.refresh_current_tab(2);
        window.workspace(2)->tabs()->setCurrentIndex(1);
        window.workspace(2)->tabs()->setCurrentIndex(2);
        // Runs the waiting events first, so that a box put off until the event loop would be in
        // the log by the time it is checked.
        QCoreApplication::processEvents();
        // The three are navigate_to(), the direct refresh_current_tab() and the return from
        // sub-tab 1. All three threw, and no exception reached the test.
        QCOMPARE(fridge->refreshes, 3);
        QVERIFY(prompts::shown().isEmpty());
        QCOMPARE(read_failure_line(fridge), READ_FAILURE_TEXT);
        QCOMPARE(read_failure_label(fridge)->toolTip(), QStringLiteral("database is locked"));
        // The line belongs to the screen that failed: the Freezer was refreshed in between without
        // an error and shows none.
        QVERIFY(read_failure_line(window.probe(Screen::Freezer)).isEmpty());

        // Once the store answers again the line goes; a later failure brings it back.
        fridge->fail = false;
        window.refresh_current_tab(2);
        QVERIFY(read_failure_line(fridge).isEmpty());
        fridge->fail = true;
        window.refresh_current_tab(2);
        QCoreApplication::processEvents();
        QCOMPARE(read_failure_line(fridge), READ_FAILURE_TEXT);
        QVERIFY(prompts::shown().isEmpty());
    }

    // The daily backup runs only once the program's start asks for it; a
    // failure is one line on Home (no box), and a later backup that works
    // takes it away.
    void daily_backup_failure_is_told_on_home() {
        const QString folder = db::backup_folder();
        QDir(folder).removeRecursively();
        {
            // The inner block closes the file before the window starts. With a plain file at that
            // path the folder cannot be made, so the backup has to fail.
            QFile blocker(folder); // a file where the folder belongs
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        MainWindow window;
        auto* home = qobject_cast<ui::HomeWidget*>(window.screen(Screen::Home));
        QVERIFY(home);
        ui::AutoBackupRunner* runner = window.auto_backup_runner();
        // The spies are connected before anything can run a backup, so no signal is missed in the
        // count below.
        QSignalSpy failed(runner, &ui::AutoBackupRunner::backup_failed);
        QSignalSpy written(runner, &ui::AutoBackupRunner::backup_written);
        window.refresh_current_tab(0);
        QTest::qWait(50);
        QCOMPARE(failed.size() + written.size(), 0); // not before the start asks

        window.start_daily_backups();
        // wait() is true only for a signal that arrives while it waits, so the runner has to
        // report from the event loop and not from within start_daily_backups().
        QVERIFY(failed.wait(10000));
        const QString prefix = QStringLiteral("⚠ The daily backup could not be written: ");
        QVERIFY2(home->notice_line().startsWith(prefix), qPrintable(home->notice_line()));
        // The notice must be the first alert. value(0) gives an empty string for an empty list, so
        // a missing alert fails the comparison instead of stopping the program.
        QCOMPARE(home->alert_lines().value(0), home->notice_line());
        QVERIFY(home->alerts_shown());
        home->refresh(); // refreshes keep it
        QCOMPARE(home->alert_lines().value(0), home->notice_line());
        QVERIFY(ui::prompts::shown().isEmpty());

        // With the blocking file gone the folder can be made. check_again() comes before the
        // refresh, so the refresh of Home finds a runner that has been told to look again.
        QVERIFY(QFile::remove(folder));
        runner->check_again();
        window.refresh_current_tab(0);
        QVERIFY(written.wait(10000));
        QVERIFY(home->notice_line().isEmpty());
        for (const QString& line : home->alert_lines())
            QVERIFY2(!line.startsWith(prefix), qPrintable(line));
        // Exactly one automatic backup file: the failed attempt left none and the second one wrote
        // one.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*_auto.db")}).size(), 1);
    }

    void help_menu_entries() {
        MainWindow window;
        QMenu* help = window.menuBar()->findChild<QMenu*>(QStringLiteral("HelpMenu"));
        QVERIFY(help);
        QCOMPARE(help->title(), QStringLiteral("&Help"));
        // Separators are written as "-", so the comparison covers the grouping of the entries as
        // well as their order and text.
        QStringList entries;
        for (QAction* action : help->actions())
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        const QStringList expected = {
            QStringLiteral("Open Setup Wizard"),    QStringLiteral("-"),
            QStringLiteral("Check for Updates..."), QStringLiteral("-"),
            QStringLiteral("Report a Bug..."),      QStringLiteral("Suggest a Feature..."),
            QStringLiteral("Contact Support..."),   QStringLiteral("-"),
            QStringLiteral("Disclaimer..."),        QStringLiteral("Settings / About"),
        };
        QCOMPARE(entries, expected);
    }

    void help_settings_about_selects_records_settings() {
        ProbeWindow window;
        // Starts from another workspace, so the entry has to change both the main tab and the
        // sub-tab.
        window.navigate_to(2, 3);
        QAction* settings = find_help_action(window, QStringLiteral("Settings / About"));
        QVERIFY(settings);
        settings->trigger();
        QCOMPARE(window.main_tabs()->currentIndex(), 4);
        QCOMPARE(window.current_sub(), 2);
        QCOMPARE(window.probe(Screen::SettingsAbout)->refreshes, 1);

        // Again while it is already shown: still refreshed.
        settings->trigger();
        // The tab indexes do not change this time, so the refresh cannot come from a tab-change
        // signal; navigation itself has to ask for it.
        QCOMPARE(window.probe(Screen::SettingsAbout)->refreshes, 2);
    }

    void help_open_setup_wizard_asks_for_the_first_page() {
        ProbeWindow window;
        find_help_action(window, QStringLiteral("Open Setup Wizard"))->trigger();
        // The request is marked as not automatic, since the user asked for it, and it starts at
        // page 0. Comparing the whole list also rules out a second request.
        QCOMPARE(window.guide_requests, (QList<QPair<bool, int>>{{false, 0}}));
    }

    void help_disclaimer_is_read_only() {
        MainWindow window;
        tvx_test::ModalDriver driver;
        // Starts false and is set only inside the handler, so a dialog that never appears cannot
        // pass as read-only.
        bool read_only = false;
        // The handler is registered before the menu entry is triggered, because the dialog is
        // modal and trigger() would not return until it is closed. The click on CloseButton is
        // what lets the test go on.
        driver.expect<DisclaimerDialog>([&](DisclaimerDialog* dialog) {
            read_only = !dialog->requires_acceptance() && dialog->acknowledgements().isEmpty();
            dialog->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
        });
        find_help_action(window, QStringLiteral("Disclaimer..."))->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(driver.seen(), QStringList{QStringLiteral("DisclaimerDialog")});
        QVERIFY(read_only);
        // Reading the disclaimer from the menu must not be stored as accepting it.
        QVERIFY(get_app_setting(QStringLiteral("disclaimer_accepted_revision")).isEmpty());
    }

    // Each row gives a stored state, the real screen that emits, and the expected address and
    // page. An event moves the flow only forward: an added injectable leads to page 3, so it acts
    // at stages 0 and 2 but not at 3 or 5. A stage that is missing or not a number acts like an
    // early one. A top of -1 means the event must change nothing, and then sub and page are not
    // read.
    void guided_flow_data() {
        QTest::addColumn<QString>("active"); // stored "getting_started_flow_active"
        QTest::addColumn<bool>("window_flag");
        QTest::addColumn<QString>("stage");  // stored "getting_started_stage"; "-" for none
        QTest::addColumn<Screen>("emitter"); // the real screen; the others are probes
        QTest::addColumn<Emit>("event");
        QTest::addColumn<int>("top"); // -1: nothing happens
        QTest::addColumn<int>("sub");
        QTest::addColumn<int>("page");

        const Screen inj = Screen::Injectables;
        const Screen frz = Screen::Freezer;
        const Screen cat = Screen::PeptidesCatalog;
        const Screen goals = Screen::PeptidesByGoals;
        // Each callable also fixes which class the emitter must have, so `frz` has to be paired
        // with a FreezerWidget signal and `inj` with an InjectablesWidget one.
        const Emit item_added = emitting(&InjectablesWidget::inventory_item_added);
        const Emit vial_added = emitting(&FreezerWidget::freezer_vial_added);
        const Emit mixed = emitting(&FreezerWidget::vial_mixed);
        const Emit cat_added = emitting(&PeptidesCatalogWidget::added_to_inventory);
        const Emit goals_added = emitting(&PeptidesByGoalsWidget::added_to_inventory);
        QTest::newRow("injectable at stage 2") << "1" << false << "2" << inj << item_added << 2 << 1 << 3;
        QTest::newRow("injectable at stage 0") << "1" << false << "0" << inj << item_added << 2 << 1 << 3;
        QTest::newRow("injectable at stage 3") << "1" << false << "3" << inj << item_added << -1 << 0 << 0;
        QTest::newRow("injectable at stage 5") << "1" << false << "5" << inj << item_added << -1 << 0 << 0;
        QTest::newRow("injectable, flow off") << "0" << false << "1" << inj << item_added << -1 << 0 << 0;
        // The stored flag is off but the window's own flag is on; either one is enough to keep the
        // flow active.
        QTest::newRow("injectable, window flag only") << "0" << true << "1" << inj << item_added << 2 << 1 << 3;
        QTest::newRow("stage not a number") << "1" << false << "two" << inj << item_added << 2 << 1 << 3;
        QTest::newRow("stage missing") << "1" << false << "-" << inj << item_added << 2 << 1 << 3;
        QTest::newRow("freezer vial at stage 3") << "1" << false << "3" << frz << vial_added << 2 << 1 << 4;
        QTest::newRow("freezer vial at stage 4") << "1" << false << "4" << frz << vial_added << -1 << 0 << 0;
        QTest::newRow("mixed at stage 4") << "1" << false << "4" << frz << mixed << 2 << 2 << 5;
        // The flow may skip pages: mixing a vial at stage 1 goes straight to page 5, as the steps
        // between are already done.
        QTest::newRow("mixed at stage 1") << "1" << false << "1" << frz << mixed << 2 << 2 << 5;
        QTest::newRow("mixed at stage 5") << "1" << false << "5" << frz << mixed << -1 << 0 << 0;
        QTest::newRow("catalogue add at stage 2") << "1" << false << "2" << cat << cat_added << 2 << 1 << 3;
        QTest::newRow("goals add at stage 1") << "1" << false << "1" << goals << goals_added << 2 << 1 << 3;
        QTest::newRow("goals add at stage 4") << "1" << false << "4" << goals << goals_added << -1 << 0 << 0;
    }

    // The real screens' own signals drive the flow; the open guide turns to the page, none is opened.
    void guided_flow() {
        QFETCH(QString, active);
        QFETCH(bool, window_flag);
        QFETCH(QString, stage);
        QFETCH(Screen, emitter);
        QFETCH(Emit, event);
        QFETCH(int, top);
        QFETCH(int, sub);
        QFETCH(int, page);

        // Only the emitting screen is real, because its own signal is needed; the rest stay probes
        // so their refreshes can be counted.
        ProbeWindow window(emitter);
        GuidedSetupFlow* flow = window.guided_setup();
        // The steps before each page are done, so the flow goes where the event leads.
        tvx_test::complete_guide_steps_1_to_4();
        // begin_guided_setup() sets the window's flag but writes the stored flag and stage as
        // well. It has to run before the row's settings are written, or it would overwrite them.
        if (window_flag)
            flow->begin_guided_setup(1);
        set_app_setting(QStringLiteral("getting_started_flow_active"), active);
        if (stage != QStringLiteral("-"))
            set_app_setting(QStringLiteral("getting_started_stage"), stage);
        else
            tvx_test::exec(QStringLiteral("DELETE FROM app_settings WHERE key = 'getting_started_stage'"));

        // Gives -1 for the real screen, which has no counter. For any other screen the lookup also
        // builds it, so Injectables and Watchlist exist before the event and can be refreshed by
        // it.
        const auto refreshes = [&window](Screen which) {
            ProbeScreen* probe = window.probe(which);
            return probe ? probe->refreshes : -1;
        };
        const int injectables_before = refreshes(Screen::Injectables);
        const int watchlist_before = refreshes(Screen::Watchlist);
        QVERIFY(event(window.screen(emitter)));

        // An add from the library changes what these two screens list, so both are refreshed
        // whether or not the flow moves; the goals row at stage 4 expects no step but still passes
        // through here.
        if (emitter == Screen::PeptidesCatalog || emitter == Screen::PeptidesByGoals) {
            QVERIFY(refreshes(Screen::Injectables) > injectables_before);
            QVERIFY(refreshes(Screen::Watchlist) > watchlist_before);
        }
        if (top < 0) {
            QCOMPARE(window.main_tabs()->currentIndex(), 0);
            // The default "-" is also the table's sign for a missing stage, so "still missing" and
            // "still the same value" are one comparison.
            QCOMPARE(get_app_setting(QStringLiteral("getting_started_stage"), QStringLiteral("-")), stage);
            QVERIFY(window.guide_follows.isEmpty());
            QVERIFY(window.guide_requests.isEmpty());
            return;
        }
        QCOMPARE(window.main_tabs()->currentIndex(), top);
        QCOMPARE(window.current_sub(), sub);
        QCOMPARE(get_app_setting(QStringLiteral("getting_started_stage")), QString::number(page));
        // The guide is turned once, to the page that was also stored as the stage; a second turn
        // would make the list longer and fail.
        QCOMPARE(window.guide_follows, QList<int>{page});
        QVERIFY(window.guide_requests.isEmpty());
    }

    // Follows both flags through a begin and an end: the one kept by the flow object and the one
    // in the settings. They must be set and cleared together, because either alone makes
    // guided_flow_active() true.
    void begin_and_end_guided_setup() {
        ProbeWindow window;
        GuidedSetupFlow* flow = window.guided_setup();
        QVERIFY(!flow->guided_flow_active());
        window.begin_guided_setup(3);
        QVERIFY(flow->guided_setup_active_flag());
        QCOMPARE(get_app_setting(QStringLiteral("getting_started_flow_active")), QStringLiteral("1"));
        QCOMPARE(get_app_setting(QStringLiteral("getting_started_stage")), QStringLiteral("3"));
        QCOMPARE(flow->guided_stage(), 3);
        // Called without a page it starts again at page 1, replacing the stored 3.
        window.begin_guided_setup();
        QCOMPARE(get_app_setting(QStringLiteral("getting_started_stage")), QStringLiteral("1"));
        window.end_guided_setup();
        QVERIFY(!flow->guided_setup_active_flag());
        QVERIFY(!flow->guided_flow_active());
        QCOMPARE(get_app_setting(QStringLiteral("getting_started_flow_active")), QStringLiteral("0"));
        QCOMPARE(get_app_setting(QStringLiteral("getting_started_stage")), QStringLiteral("0"));

        // The stored flag alone keeps the flow going across a restart.
        set_app_setting(QStringLiteral("getting_started_flow_active"), QStringLiteral("1"));
        // A new window has its own flag unset, so only the setting can make the flow active here.
        ProbeWindow restarted;
        QVERIFY(restarted.guided_setup()->guided_flow_active());
    }

    // Names each call into the flow that touches the settings. std::function accepts the member
    // pointers directly and calls them on the GuidedSetupFlow pointer it is given; calls with
    // arguments need a lambda.
    void guided_flow_store_failure_data() {
        QTest::addColumn<FlowCall>("call");
        QTest::addColumn<bool>("steps"); // the step to the screen and the guide is still taken
        QTest::newRow("begin") << FlowCall([](GuidedSetupFlow* flow) { flow->begin_guided_setup(2); }) << false;
        QTest::newRow("end") << FlowCall(&GuidedSetupFlow::end_guided_setup) << false;
        QTest::newRow("injectable added") << FlowCall(&GuidedSetupFlow::after_inventory_added) << false;
        QTest::newRow("freezer vial added") << FlowCall(&GuidedSetupFlow::after_freezer_added) << false;
        QTest::newRow("vial mixed") << FlowCall(&GuidedSetupFlow::after_vial_mixed) << false;
        QTest::newRow("workflow step") << FlowCall([](GuidedSetupFlow* flow) { flow->show_workflow_step(2, 1, 3); })
                                       << true;
    }

    // No store error leaves the flow's slots: it is said in one warning.
    void guided_flow_store_failure() {
        QFETCH(FlowCall, call);
        QFETCH(bool, steps);
        ProbeWindow window;
        GuidedSetupFlow* flow = window.guided_setup();
        // Cleared after the window is built, so that only prompts raised by the call itself are
        // counted.
        prompts::clear_shown();
        // A view over a table that is gone: every read and write of a setting fails.
        tvx_test::exec(QStringLiteral("DROP TABLE app_settings"));
        tvx_test::exec(QStringLiteral("CREATE VIEW app_settings (key, value, updated_at) AS "
                                      "SELECT key, value, updated_at FROM gone"));
        call(flow);
        // One warning for the whole call, even where it makes more than one access to the
        // settings.
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not update the setup guide"));
        // show_workflow_step(2, 1, 3) still goes to main tab 2 and turns the guide once, although
        // the stage could not be stored. The other calls leave the window on Home and the guide
        // untouched.
        QCOMPARE(window.main_tabs()->currentIndex(), steps ? 2 : 0);
        QCOMPARE(window.guide_follows.size(), steps ? 1 : 0);
    }

    // A restored backup: every screen built so far reads again; the others read when first shown.
    void replaced_database_refreshes_the_built_screens() {
        ProbeWindow window(Screen::SettingsAbout);
        auto* settings = qobject_cast<SettingsAboutWidget*>(window.screen(Screen::SettingsAbout));
        QVERIFY(settings);
        window.navigate_to(2, 2);
        const int home = window.probe(Screen::Home)->refreshes;
        const int fridge = window.probe(Screen::Fridge)->refreshes;
        // Only the signal is sent, the database itself stays as it is; the test is about which
        // screens react.
        Q_EMIT settings->database_replaced();
        QCOMPARE(window.probe(Screen::Home)->refreshes, home + 1);
        QCOMPARE(window.probe(Screen::Fridge)->refreshes, fridge + 1);
        // screen_if_built() is needed here, as probe() would build the very screen that must not
        // exist yet.
        QVERIFY(!window.screen_if_built(Screen::Metrics));
    }

private:
    // Finds an entry by its exact text, dots included, and returns null if there is none. The menu
    // itself must exist, since the result of findChild() is used at once.
    static QAction* find_help_action(MainWindow& window, const QString& text) {
        for (QAction* action : window.menuBar()->findChild<QMenu*>(QStringLiteral("HelpMenu"))->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

// Supplies main(), which creates the application object the widgets need and then runs the private
// slots of TestShell. The .moc include below is needed because the Q_OBJECT classes are defined in
// a source file and not in a header.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
