/*
 * Leads the user from an empty inventory to a first schedule, finding out what is done by reading
 * the database. Page 0 is the welcome, pages 1 to 5 are the steps and page 6 is the finish.
 * show_page switches the page, has refresh_progress read the state into m_progress and update the
 * labels, then lets update_buttons decide whether Next is open. Step buttons go through leave_to,
 * which drives the main window through the GuideHost callbacks while the guide stays open. The two
 * free functions near the end work out a page to open and a place for the window.
 */
#include "ui/first_run/setup_wizard.h"

#include "database/database.h"
#include "peptide_library.h"
#include "styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/framed_layout.h"
#include "ui/common/read_failure.h"
#include "formats/numbers.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace ui {

// Indexed by page number, so entry 0 is the welcome and step n is entry n; the other per-step
// lists hold step n at n - 1.
const QStringList STEP_TITLES = {
    QStringLiteral("Welcome"),       QStringLiteral("Add BAC Water"),
    QStringLiteral("Add Inventory"), QStringLiteral("Add Freezer Stock"),
    QStringLiteral("Mix a Vial"),    QStringLiteral("Create a Schedule"),
    QStringLiteral("Finish"),
};

// In step order, one key for each flag that GuideProgress::step reads: "fridge" at index 3 belongs
// to step 4.
const QStringList PROGRESS_KEYS = {QStringLiteral("bac_water"), QStringLiteral("inventory"), QStringLiteral("freezer"),
                                   QStringLiteral("fridge"), QStringLiteral("schedule")};

namespace {

constexpr int STEP_COUNT = 5;
// The finish page follows the last step, so this is STEP_COUNT + 1. A new step also needs an entry
// in STEP_TITLES, PROGRESS_KEYS and step_pages, and a case in GuideProgress::step.
constexpr int LAST_PAGE = 6;

// Main-window addresses the step buttons lead to.
constexpr int TOP_HOME = 0;
constexpr int TOP_INVENTORY = 2;
constexpr int TOP_TOOLS = 3;
// These count within their own top page, which is why SUB_FREEZER and SUB_SCHEDULE can both be 1;
// a value means something only together with its TOP_ partner.
constexpr int SUB_INJECTABLES = 0;
constexpr int SUB_FREEZER = 1;
constexpr int SUB_FRIDGE = 2;
constexpr int SUB_SCHEDULE = 1;

// The address is handed unchanged to the host's navigate_to when the button is clicked.
struct StepButton {
    QString text;
    int top;
    int sub;
};

// One step's wording and targets. An empty `further` or a missing `second` leaves that part off
// the page; `complete` and `incomplete` are the two texts its status label switches between.
struct StepPage {
    QString title;
    QString text;
    StepButton action;
    QString further; // optional
    std::optional<StepButton> second;
    QString complete;
    QString incomplete;
};

// Built on the first call and kept for the rest of the run, so references to its entries stay
// valid. Entry n - 1 is step n.
const QList<StepPage>& step_pages() {
    static const QList<StepPage> pages = {
        {QStringLiteral("💧 Add BAC Water First"),
         QStringLiteral("Before mixing any peptide, make sure BAC water (or acetic acid) is in your Inventory and "
                        "stocked in the Fridge with how many ml you have. Mixing a vial pulls from this automatically "
                        "— skip it, and you'll have no BAC water to draw from and decrement when it's time to "
                        "reconstitute."),
         {QStringLiteral("Open Inventory"), TOP_INVENTORY, SUB_INJECTABLES},
         QStringLiteral(
             "Add \"BAC Water\" in 💉 Injectables with 📚 Browse Library (or ➕ Add Injectable), then open ❄️ "
             "Freezer and click ➕ Add Freezer Vial to record how many ml you have, with Storage set to Fridge. "
             "Since BAC water doesn't need reconstitution, it goes straight into the Fridge, ready to be used."),
         StepButton{QStringLiteral("Open Freezer"), TOP_INVENTORY, SUB_FREEZER},
         QStringLiteral("BAC water is stocked in the Fridge and ready to use."),
         QStringLiteral("No BAC water is stocked in the Fridge yet — add it before mixing any peptide.")},
        {QStringLiteral("💉 Add What You Have on Hand"),
         QStringLiteral("Now add the peptide(s) or injectable(s) you actually have. Pick them from the built-in "
                        "library with 📚 Browse Library or click ➕ Add Injectable to enter a custom product."),
         {QStringLiteral("Open Inventory"), TOP_INVENTORY, SUB_INJECTABLES},
         QString(),
         std::nullopt,
         QStringLiteral("Inventory has at least one injectable."),
         QStringLiteral("No injectables have been added yet.")},
        {QStringLiteral("❄️ Add Freezer Vials and Quantity"),
         QStringLiteral(
             "After an injectable is in Inventory, open ❄️ Freezer and click ➕ Add Freezer Vial to record "
             "the unopened vials you currently have on hand."),
         {QStringLiteral("Open Freezer"), TOP_INVENTORY, SUB_FREEZER},
         QString(),
         std::nullopt,
         QStringLiteral("Freezer stock has been recorded."),
         QStringLiteral("No unopened freezer vials have been recorded yet.")},
        {QStringLiteral("🧊 Reconstitute a Vial"),
         QStringLiteral("In ❄️ Freezer, select an injectable and click 🧊 Mix Vial. Once mixed, the vial will "
                        "automatically appear in 🧊 Fridge."),
         {QStringLiteral("Open Freezer to Mix a Vial"), TOP_INVENTORY, SUB_FREEZER},
         QStringLiteral("After mixing, open Fridge to verify the reconstituted vial is ready for scheduling."),
         StepButton{QStringLiteral("Open Fridge"), TOP_INVENTORY, SUB_FRIDGE},
         QStringLiteral("A mixed vial is available in Fridge."),
         QStringLiteral("No reconstituted vial is currently in Fridge.")},
        {QStringLiteral("📅 Create Your First Schedule"),
         QStringLiteral("Once a reconstituted vial is available in Fridge, open 📅 Schedule, click ➕ Add Schedule "
                        "and link it to the correct profile and vial."),
         {QStringLiteral("Open Schedule"), TOP_TOOLS, SUB_SCHEDULE},
         QString(),
         std::nullopt,
         QStringLiteral("At least one active schedule has been created."),
         QStringLiteral("No active schedules have been created yet.")},
    };
    return pages;
}

// refresh_progress switches labels between the Done and Open names to change their colours. The
// later padding rule for StepDone and StepOpen has the same weight as the ones above it, so by
// coming after them it wins and keeps the progress card compact.
const QString GUIDE_STYLE = themed(R"(
QDialog#SetupWizard { background-color: {wizard_background}; }
QLabel { background: transparent; }
QLabel#StepDone, QLabel#StatusDone {
    color: {success}; background-color: {wizard_success}; border: 1px solid {success}; border-radius: 8px; padding: 8px 10px;
}
QLabel#StepOpen, QLabel#StatusOpen {
    color: {wizard_info_text}; background-color: {wizard_info}; border: 1px solid {wizard_info_border}; border-radius: 8px; padding: 8px 10px;
}
QLabel#StepDone, QLabel#StepOpen { padding: 4px 8px; }
QLabel#GuideBox {
    color: {wizard_box_text}; background-color: {wizard_box}; border: 1px solid {wizard_box_border}; border-radius: 10px; padding: 12px 14px;
}
QLabel#PageTitle { font-size: 20px; font-weight: 700; color: {bright}; }
QLabel#PageText { color: {wizard_page_text}; font-size: 14px; }
)");

QLabel* page_text(const QString& text, const QString& name, QWidget* parent) {
    auto* label = text_label(text, name, parent);
    // Without this Qt guesses the format and could treat a text as markup; plain text also keeps
    // the line breaks that the welcome box and the summary rely on.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A page of the stack: its title and text, in a layout for what follows.
QVBoxLayout* page_start(QWidget* page, const QString& title, const QString& text) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(10);
    layout->addWidget(page_text(title, QStringLiteral("PageTitle"), page));
    layout->addWidget(page_text(text, QStringLiteral("PageText"), page));
    return layout;
}

// A button that leaves the guide for a screen; the page's main one stands out.
QPushButton* page_button(const QString& text, bool primary, QWidget* page) {
    auto* button = new QPushButton(text, page);
    if (primary)
        button->setObjectName(QStringLiteral("PrimaryButton"));
    button->setMinimumHeight(42);
    return button;
}

// Ends a page: its buttons in a row from the left, the rest of the page empty.
void page_end(QVBoxLayout* layout, const QList<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout;
    for (QPushButton* button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
}

// Whether any row passes `test`; a read that fails leaves `known` as it was and
// keeps its text for `failure` (the first one only).
void any_row(bool& known, QString* failure, const std::function<db::Records()>& read,
             const std::function<bool(const db::Record&)>& test) {
    try {
        const db::Records rows = read();
        // Assigned only once the read and the test have both finished, so an exception cannot
        // leave a half-made answer. No rows give false, which lets a step that was done become
        // open again.
        known = std::any_of(rows.cbegin(), rows.cend(), test);
    } catch (const std::exception& error) {
        // `failure` may be null when the caller does not want the text; a text already there is
        // kept, so the earliest error is the one shown.
        if (failure && failure->isEmpty())
            *failure = QString::fromUtf8(error.what());
    }
}

bool not_archived(const db::Record& row) {
    // A null value converts to 0, so such a row counts as not archived.
    return row.value(QStringLiteral("is_archived")).toLongLong() != 1;
}

} // namespace

// Steps count from 1. The welcome page, the finish page and any other number give false, so
// callers need no range check of their own.
bool GuideProgress::step(int number) const {
    switch (number) {
    case 1:
        return bac_water;
    case 2:
        return inventory;
    case 3:
        return freezer;
    case 4:
        return fridge;
    case 5:
        return schedule;
    default:
        return false;
    }
}

int GuideProgress::complete_count() const {
    int count = 0;
    for (int step_number = 1; step_number <= STEP_COUNT; ++step_number)
        count += step(step_number) ? 1 : 0;
    return count;
}

// Starts from the earlier state and replaces flags one at a time. If only the fridge read fails,
// bac_water and fridge keep their old values while inventory, freezer and schedule are still
// brought up to date.
GuideProgress read_guide_progress(const GuideProgress& before, QString* failure) {
    GuideProgress progress = before;
    // The vial must be unarchived, recognised by name and not used up: one with 0.0 remaining does
    // not complete the step.
    any_row(progress.bac_water, failure, db::get_fridge_vials, [](const db::Record& vial) {
        return not_archived(vial) && tvx::is_bac_water(vial.value(QStringLiteral("peptide_name")).toString()) &&
               formats::safe_float(vial.value(QStringLiteral("remaining_mg"))) > 0.0;
    });
    any_row(progress.inventory, failure, db::get_injectable_medications, not_archived);
    // A row alone is not enough: a freezer entry whose quantity has dropped to 0 leaves the step
    // open.
    any_row(progress.freezer, failure, db::get_freezer_vials,
            [](const db::Record& vial) { return formats::safe_float(vial.value(QStringLiteral("quantity"))) > 0.0; });
    any_row(progress.fridge, failure, db::get_fridge_vials, not_archived);
    // The query already does the selecting, so any row it returns completes the step.
    any_row(
        progress.schedule, failure, [] { return db::get_schedules(false); }, [](const db::Record&) { return true; });
    return progress;
}

bool should_auto_show_getting_started() {
    try {
        // A setting never written reads as "0", so a new installation gets the guide; only the
        // exact value "1", written by mark_seen, stops it.
        return db::get_app_setting(QStringLiteral("getting_started_seen"), QStringLiteral("0")) != QStringLiteral("1");
    } catch (const std::exception&) {
        return false; // without a readable store the guide has nothing to show
    }
}

// ---- SetupWizard ------------------------------------------------------------

SetupWizard::SetupWizard(GuideHost host, QWidget* parent, bool automatic, int start_index)
    : QDialog(parent), m_host(std::move(host)), m_automatic(automatic) {
    setObjectName(QStringLiteral("SetupWizard"));
    setWindowTitle(QStringLiteral("Tressvane Setup Wizard"));
    // accept, reject and close all delete the dialog through this attribute, so it must be created
    // with new, and a pointer kept elsewhere dangles after closing unless it is guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setStyleSheet(GUIDE_STYLE);
    // Narrow and tall: it stands beside the main window, not over the buttons it names.
    setMinimumSize(GUIDE_MINIMUM);
    resize(GUIDE_SIZE);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("PanelCard"));
    auto* header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(20, 16, 20, 16);
    header_layout->addWidget(text_label(QStringLiteral("🚀 Let’s Get You Started"), QStringLiteral("AppTitle"), header));
    header_layout->addWidget(text_label(QStringLiteral("Follow the guided workflow, or close this window and use the "
                                                       "tabs on your own. You can reopen the Setup Wizard from Home "
                                                       "at any time."),
                                        QStringLiteral("Subtitle"), header));
    layout->addWidget(header);

    // The progress card above the pages, its five steps in two columns.
    auto* sidebar = new QFrame(this);
    QVBoxLayout* side = framed_layout(sidebar, QStringLiteral("PanelCard"), QMargins(14, 12, 14, 12), 8);
    side->addWidget(text_label(QStringLiteral("Setup Progress"), QStringLiteral("SectionTitle"), sidebar));
    auto* steps = new QGridLayout;
    steps->setSpacing(6);
    for (int step_number = 1; step_number <= STEP_COUNT; ++step_number) {
        auto* label = new QLabel(sidebar);
        label->setWordWrap(true);
        m_sidebar.append(label);
        // Fills the grid row by row: steps 1 and 2 share row 0, steps 3 and 4 row 1, and step 5
        // stands alone at row 2, column 0.
        steps->addWidget(label, (step_number - 1) / 2, (step_number - 1) % 2);
    }
    side->addLayout(steps);
    side->addWidget(text_label(QStringLiteral("Nothing here is required in one sitting. Your progress is detected "
                                              "automatically."),
                               QStringLiteral("MutedText"), sidebar));
    layout->addWidget(sidebar);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(build_welcome_page());
    // The steps must be built in ascending order, because each call appends its status label and
    // its buttons to lists that are later read at step - 1.
    for (int step_number = 1; step_number <= STEP_COUNT; ++step_number)
        m_pages->addWidget(build_step_page(step_number));
    m_pages->addWidget(build_finish_page());
    layout->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    m_skip = new QPushButton(QStringLiteral("Skip for Now"), this);
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("PrimaryButton"));
    m_next->setDefault(true);
    buttons->addWidget(m_skip);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    connect(m_skip, &QPushButton::clicked, this, &SetupWizard::skip);
    connect(m_back, &QPushButton::clicked, this, &SetupWizard::go_back);
    connect(m_next, &QPushButton::clicked, this, &SetupWizard::go_next);

    try {
        db::set_app_setting(QStringLiteral("getting_started_flow_active"), QStringLiteral("1"));
    } catch (const std::exception&) {
        // the guide still opens; the flow flag is only a convenience
    }
    // Must stay last, as it writes to the labels, summary and buttons created above. Out-of-range
    // starts are pulled in: -1 opens the welcome page and 9 the finish page.
    show_page(std::clamp(start_index, 0, LAST_PAGE));
}

QWidget* SetupWizard::build_welcome_page() {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = page_start(page, QStringLiteral("Welcome to Tressvane"),
                                     QStringLiteral("The dashboard becomes useful after the app knows what you have, "
                                                    "where it is stored, and when it is scheduled. This guide follows "
                                                    "the same order you would use on your own."));
    // Written out by hand, so its order has to be kept in line with step_pages.
    layout->addWidget(
        page_text(QStringList{QStringLiteral("1. Add BAC water (or acetic acid) and stock it in the Fridge"),
                              QStringLiteral("2. Add injectables to Inventory"),
                              QStringLiteral("3. Add unopened vial quantities in Freezer"),
                              QStringLiteral("4. Mix a vial so it moves to Fridge"),
                              QStringLiteral("5. Create a schedule so it appears on Home")}
                      .join(QStringLiteral("\n\n")),
                  QStringLiteral("GuideBox"), page));
    layout->addStretch(1);
    return page;
}

// `step` runs from 1 to STEP_COUNT; 0 or 6 would index outside step_pages.
QWidget* SetupWizard::build_step_page(int step) {
    const StepPage& page_info = step_pages().at(step - 1);
    auto* page = new QWidget(this);
    QVBoxLayout* layout =
        page_start(page, QStringLiteral("Step %1: %2").arg(step).arg(page_info.title), page_info.text);
    // Left blank here: the first refresh_progress gives it its text and its Done or Open name.
    auto* status = page_text(QString(), QStringLiteral("StatusOpen"), page);
    m_status.append(status);
    layout->addWidget(status);
    if (!page_info.further.isEmpty())
        layout->addWidget(page_text(page_info.further, QStringLiteral("PageText"), page));

    QList<QPushButton*> buttons;
    auto add_button = [&](const StepButton& target, bool primary) {
        QPushButton* button = page_button(target.text, primary, page);
        // The target is captured by copy because the click comes long after this function has
        // returned; the outer lambda can capture by reference since it runs only during this call.
        connect(button, &QPushButton::clicked, this, [this, target] { leave_to(target.top, target.sub, true); });
        buttons.append(button);
    };
    add_button(page_info.action, true);
    if (page_info.second)
        add_button(*page_info.second, false);
    page_end(layout, buttons);
    m_step_buttons.append(buttons);
    return page;
}

QWidget* SetupWizard::build_finish_page() {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = page_start(page, QStringLiteral("✨ You’re Ready"),
                                     QStringLiteral("Once a schedule has been created, it will appear on Home in "
                                                    "Morning, Mid-Day, Night, or No Schedule. You can return to this "
                                                    "guide whenever you need a reminder of the workflow."));
    // Filled by refresh_progress on every refresh, so this page has to exist before the first
    // show_page.
    m_summary = page_text(QString(), QStringLiteral("GuideBox"), page);
    layout->addWidget(m_summary);
    m_home = page_button(QStringLiteral("Open Home Dashboard"), true, page);
    connect(m_home, &QPushButton::clicked, this, [this] { leave_to(TOP_HOME, -1, false); });
    page_end(layout, {m_home});
    return page;
}

int SetupWizard::current_index() const {
    return m_pages->currentIndex();
}

// Pages without a step, such as 0 and 6, get an empty list instead of an index error.
QList<QPushButton*> SetupWizard::step_buttons(int step) const {
    return step >= 1 && step <= STEP_COUNT ? m_step_buttons.at(step - 1) : QList<QPushButton*>();
}

// The order matters: update_buttons reads m_progress, so the refresh has to come first or Next
// would be judged on old data.
void SetupWizard::show_page(int index) {
    m_pages->setCurrentIndex(std::clamp(index, 0, LAST_PAGE));
    refresh_progress();
    update_buttons();
}

void SetupWizard::go_back() {
    if (current_index() > 0)
        show_page(current_index() - 1);
}

// On the finish page this button ends the guide: it is marked as seen, the host is told that the
// guided flow is over, and the dialog is accepted. Host callbacks are optional, hence the test
// before the call.
void SetupWizard::go_next() {
    if (current_index() < LAST_PAGE) {
        show_page(current_index() + 1);
        return;
    }
    mark_seen();
    if (m_host.end_guided_setup)
        m_host.end_guided_setup();
    accept();
}

// Leaves the whole guide, not just the current step. It ends the flow as Finish does, but with a
// rejected result.
void SetupWizard::skip() {
    mark_seen();
    if (m_host.end_guided_setup)
        m_host.end_guided_setup();
    reject();
}

// Needs every page built, since it updates all steps and the summary whichever page is showing. It
// runs on each page change and each time the window is activated.
void SetupWizard::refresh_progress() {
    // Each step shows what could be read of it; one that could not keeps what
    // it showed, and the line says why.
    QString failure;
    // The last known state goes in and the merged one comes out, which is how a flag survives a
    // failed read.
    m_progress = read_guide_progress(m_progress, &failure);
    if (failure.isEmpty())
        clear_read_failure(this);
    else
        show_read_failure(this, failure);
    // The line stands at the window's foot; narrow as the guide is, the buttons
    // move up to make room for it while it shows.
    const QLabel* line = read_failure_label(this);
    // The 8 is a gap above the line: a 20 pixel high line gives a foot of 28 and a bottom margin
    // of 42, and a hidden or absent one brings the margin back to 14.
    const int foot = line && !line->isHidden() ? line->sizeHint().height() + 8 : 0;
    // Touches the layout only when the margin really changes, so ordinary refreshes cause no new
    // layout pass; activate() applies the change at once.
    if (layout()->contentsMargins().bottom() != 14 + foot) {
        layout()->setContentsMargins(14, 14, 14, 14 + foot);
        layout()->activate();
    }
    for (int step_number = 1; step_number <= STEP_COUNT; ++step_number) {
        const bool done = m_progress.step(step_number);
        QLabel* side = m_sidebar.at(step_number - 1);
        side->setText((done ? QStringLiteral("✓  ") : QStringLiteral("○  ")) + STEP_TITLES.at(step_number));
        side->setObjectName(done ? QStringLiteral("StepDone") : QStringLiteral("StepOpen"));
        const StepPage& page_info = step_pages().at(step_number - 1);
        QLabel* status = m_status.at(step_number - 1);
        status->setText(done ? QStringLiteral("✓ Complete — ") + page_info.complete
                             : QStringLiteral("○ Not complete — ") + page_info.incomplete);
        status->setObjectName(done ? QStringLiteral("StatusDone") : QStringLiteral("StatusOpen"));
        for (QLabel* label : {side, status}) {
            // Qt does not match #name rules again when only the object name changes, so the style
            // is taken off and put back to make the new colours appear.
            label->style()->unpolish(label);
            label->style()->polish(label);
        }
    }
    const int done = m_progress.complete_count();
    // Only 5 of 5 gives the closing message; at 3 of 5, for example, the text says the rest can
    // wait.
    m_summary->setText(QStringLiteral("Setup progress: %1 of %2 steps complete.\n\n%3")
                           .arg(done)
                           .arg(STEP_COUNT)
                           .arg(done == STEP_COUNT
                                    ? QStringLiteral("Everything is ready. Your schedules should now appear on Home.")
                                    : QStringLiteral("You can finish the remaining steps now or continue using the "
                                                     "application on your own.")));
}

void SetupWizard::update_buttons() {
    const int index = current_index();
    m_back->setEnabled(index > 0);
    m_next->setText(index == LAST_PAGE ? QStringLiteral("Finish") : QStringLiteral("Next"));
    // Opened by the user, the guide never holds anyone back; opened by itself
    // at start-up, a step page waits until its step is done (or skipped).
    const bool step_page = index >= 1 && index <= STEP_COUNT;
    // Example: opened by itself on page 3 with no freezer stock, Next is off; it comes on once a
    // refresh finds a vial. Pages 0 and 6 are not steps, so they never block.
    const bool enabled = !m_automatic || !step_page || m_progress.step(index);
    m_next->setEnabled(enabled);
    m_next->setToolTip(enabled ? QString() : QStringLiteral("Complete this step first, or choose Skip for Now."));
}

// Using any of these buttons counts as having seen the guide, so should_auto_show_getting_started
// answers false from then on, provided the setting could be saved.
void SetupWizard::leave_to(int top, int sub, bool guided) {
    mark_seen();
    // A step button hands the flow on to that screen and the guide stays open
    // beside it, following the steps; the finish page ends the flow and the guide.
    if (guided && m_host.begin_guided_setup)
        m_host.begin_guided_setup(current_index());
    if (!guided && m_host.end_guided_setup)
        m_host.end_guided_setup();
    // The flow is begun or ended before the navigation, so the host already knows which case it is
    // in when the screen changes.
    if (m_host.navigate_to)
        m_host.navigate_to(top, sub);
    if (m_host.show_window)
        m_host.show_window();
    if (guided)
        raise(); // the window came to the front; the guide stays in sight beside it
    else
        close();
}

// m_pages is null until the constructor has made the stack, so an activation before that skips the
// refresh. The base class receives the event in either case.
bool SetupWizard::event(QEvent* event) {
    // Back in the guide after working in the window: what was done since shows.
    if (event->type() == QEvent::WindowActivate && m_pages) {
        refresh_progress();
        update_buttons();
    }
    return QDialog::event(event);
}

// Finds the first unfinished step ahead of the wanted page. With steps 1 and 3 done and page 4
// wanted, it returns 2; with steps 1 to 3 done it returns 4, whether or not step 4 itself is
// complete.
int guide_page_after(const GuideProgress& progress, int wanted) {
    for (int step_number = 1; step_number <= STEP_COUNT && step_number < wanted; ++step_number) {
        if (!progress.step(step_number))
            return step_number;
    }
    return std::clamp(wanted, 0, LAST_PAGE);
}

// Tries four places in turn: right of the window, left of it, beside the window after moving that
// over, and the screen's left edge. The second part of the result is the window's new position, or
// empty when the window stays where it is.
GuidePlacement place_beside(const QRect& window_frame, const QRect& available, const QSize& guide) {
    constexpr int GAP = 8;
    // Capping the height first keeps the clamp below valid, because its upper limit can then not
    // fall under available.top(). On a screen with rows 0 to 1079, a guide 700 high starts at row
    // 380 at the lowest.
    const int height = std::min(guide.height(), available.height());
    const int top = std::clamp(window_frame.top(), available.top(), available.bottom() + 1 - height);
    const auto at = [&](int left) { return QRect(QPoint(left, top), QSize(guide.width(), height)); };
    // QRect::right() is the last column inside the rectangle, hence the extra 1 in the position
    // but not in the test. A window ending at 1199 and a guide 400 wide put the guide on columns
    // 1208 to 1607, and 1607 is the number compared.
    if (window_frame.right() + GAP + guide.width() <= available.right())
        return {at(window_frame.right() + 1 + GAP), std::nullopt};
    if (window_frame.left() - GAP - guide.width() >= available.left())
        return {at(window_frame.left() - GAP - guide.width()), std::nullopt};
    // The screen holds both side by side: the window moves over to make room.
    if (window_frame.width() + GAP + guide.width() <= available.width()) {
        // Example on a screen 1920 wide: a window of 1400 at column 260 leaves too little on
        // either side for a guide of 400, but 1400 + 8 + 400 fits. The window goes to column 0,
        // keeping its top, and the guide to 1408.
        const QPoint window_at(available.left(), window_frame.top());
        return {at(available.left() + window_frame.width() + GAP), window_at};
    }
    // Too narrow for both: the guide stands at the screen's left edge, away
    // from the page buttons at the window's top right.
    return {at(available.left()), std::nullopt};
}

// Called on Finish, on Skip and by leave_to; a failed write is swallowed so that it cannot keep
// the user from leaving.
void SetupWizard::mark_seen() {
    try {
        db::set_app_setting(QStringLiteral("getting_started_seen"), QStringLiteral("1"));
    } catch (const std::exception&) {
        // the guide then opens again at the next start, which is harmless
    }
}

} // namespace ui
