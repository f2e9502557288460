#include "ui/home/home_widget.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "formats/words.h"
#include "rules/board_times.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/scroll_keeper.h"
#include "ui/home/home_dialogs.h"
#include "ui/home/home_column.h"
#include "ui/home/home_dose_card.h"
#include "ui/home/home_parts.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ui {

using namespace home_parts;

namespace {

constexpr int REFRESH_INTERVAL_MS = 120000;
// How long one slice of building the cards near the view may take: the
// event loop runs between slices.
constexpr int BUILD_SLICE_MS = 6;
// And how often: once a frame, so that no frame waits for more than one slice.
constexpr int BUILD_EVERY_MS = 16;

// The Home board's own looks; the dose cards live inside it and use it too.
const QString HOME_STYLE = themed(R"(
QLabel, QCheckBox { background: transparent; }
QLabel[look="washout-title"] { color: {washout}; font-weight: 800; font-size: 15px; }
QLabel[look="washout-soon"] { color: {washout}; font-weight: bold; }
QLabel[look="note"] { color: {note}; font-style: italic; }
QLabel[look="fasting"] { color: {warning}; }
QLabel[look="units"] { font-weight: bold; }
QLabel[look="rotation"] { color: {rotation_text}; }
QLabel[look="site"] { color: {accent}; font-weight: bold; }
QLabel[look="site-unset"] { color: {site_unset}; font-weight: bold; }
QLabel[look="alert"] { color: {alert_text}; }
QLabel[look="section"] { color: {muted_blue}; font-weight: bold; padding: 10px 2px 5px 2px; border-bottom: 1px solid {divider}; }
QLabel[look="empty"] { color: {empty_text}; padding: 4px 8px 8px 8px; }
QLabel[look="done"] { color: {taken_text}; font-weight: bold; font-size: 13px; }
QScrollArea#BoardScroll, QWidget#BoardCanvas { background: transparent; }
QFrame#PersonColumn { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame#ProgressPanel { background-color: {panel}; border: 1px solid {border_raised}; border-radius: 18px; }
QFrame#AlertPanel { background-color: {alert_panel}; border: 1px solid {alert}; border-radius: 12px; }
QPushButton#MoreAlertsButton { background: transparent; border: none; color: {alert}; padding: 2px 0px;
                               text-decoration: underline; font-weight: bold; }
QFrame#DoseCard { background-color: {panel}; border: 1px solid {border_raised}; border-radius: 16px; }
QFrame#DoseCard:hover { background-color: {raised}; border: 1px solid {accent}; }
QFrame#DoseCardTaken { background-color: {taken_card}; border: 1px solid {taken}; border-radius: 16px; }
QFrame#DoseCardWashout { background-color: {washout_card}; border: 1px solid {washout_border}; border-radius: 16px; }
QFrame#MiniInfo { background-color: {card}; border: 1px solid {border}; border-radius: 12px; }
QFrame#CompactDoseRow { background: transparent; border: none; border-bottom: 1px solid {border}; }
QFrame#CompactDoseRow QLabel { border: none; }
QFrame#CompactDoseRow QLabel#CardTitle { font-size: 14px; }
QPushButton {
    background-color: {control}; color: {text_soft}; border: 1px solid {border_raised}; border-radius: 10px; padding: 8px 12px;
}
QPushButton:hover { border: 1px solid {accent}; background-color: {selection}; }
QFrame#DoseCard QPushButton { padding: 8px 8px; }
QPushButton#SelectedToggle { background-color: {selection}; border: 1px solid {accent}; }
QPushButton#PrimaryButton { background-color: {primary}; color: {background}; border: none; }
QPushButton#PrimaryButton:hover { background-color: {primary_hover}; }
QPushButton#SkipButton { background-color: {skip_button}; border: 1px solid {skip_border}; }
QPushButton#DeleteButton { background-color: {delete_button}; border: 1px solid {delete_border}; }
QPushButton#UndoButton { color: {undo}; border: 1px solid {undo}; padding: 4px 8px; font-size: 12px; }
QPushButton#UndoButton:hover { background-color: {undo_hover}; }
QPushButton#CompactUndoButton { padding: 3px 5px; font-size: 12px; }
QCheckBox#TakenCheck { color: {text_soft}; font-size: 16px; font-weight: bold; spacing: 10px; }
QCheckBox#TakenCheck::indicator { width: 24px; height: 24px; }
QFrame#CompactDoseRow QCheckBox#TakenCheck { font-size: 14px; spacing: 6px; }
QFrame#CompactDoseRow QCheckBox#TakenCheck::indicator { width: 20px; height: 20px; }
QProgressBar {
    background-color: {dialog}; border: 1px solid {border_raised}; border-radius: 8px; text-align: center;
    min-height: 16px; max-height: 16px;
}
QProgressBar::chunk { background-color: {taken}; border-radius: 7px; }
)");

} // namespace

// --- HomeWidget ------------------------------------------------------------------

HomeWidget::HomeWidget(std::function<void()> open_setup_wizard, QWidget* parent, FirstBuild first_build)
    : HomeBoard(parent), m_open_setup_wizard(std::move(open_setup_wizard)), m_first_build(first_build) {
    setObjectName(QStringLiteral("HomeWidget"));
    setStyleSheet(HOME_STYLE);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(0);
    // One scrolling page: the title, the day's progress and the alerts scroll
    // away with the board, so a short window gives its height to the doses.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("BoardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* canvas = new QWidget(m_scroll);
    canvas->setObjectName(QStringLiteral("BoardCanvas"));
    auto* layout = new QVBoxLayout(canvas);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    outer->addWidget(m_scroll);

    // Header: title and subtitle at the left, the buttons at the right, or on a
    // line of their own below when the window is too narrow for both.
    auto* header = new QGridLayout;
    header->setHorizontalSpacing(12);
    header->setVerticalSpacing(10);
    m_header = header;
    auto* titles = new QVBoxLayout;
    m_title = make_label(QString(), QStringLiteral("AppTitle"), false, this);
    m_subtitle = make_label(QString(), QStringLiteral("Subtitle"), true, this);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 0, 0);
    header->setColumnStretch(0, 1);
    auto make_button = [this](const QString& text, const QString& name) {
        auto* button = new QPushButton(text, this);
        // The name is for styles and tests; a screen reader reads the button's text.
        button->setProperty("home_button", name);
        return button;
    };
    m_yesterday = make_button(QStringLiteral("Yesterday"), QStringLiteral("YesterdayButton"));
    m_today = make_button(QStringLiteral("Today"), QStringLiteral("TodayButton"));
    m_tomorrow = make_button(QStringLiteral("Tomorrow"), QStringLiteral("TomorrowButton"));
    m_glance = make_button(QStringLiteral("☷ At a Glance"), QStringLiteral("GlanceButton"));
    m_glance->setCheckable(true);
    m_wizard = make_button(QStringLiteral("🚀 Setup Wizard"), QStringLiteral("SetupWizardButton"));
    m_log_dose = make_button(QStringLiteral("💉 Log Dose"), QStringLiteral("HeaderLogDoseButton"));
    m_header_buttons = new QHBoxLayout;
    m_header_buttons->setSpacing(8);
    for (QPushButton* button : {m_yesterday, m_today, m_tomorrow, m_glance, m_wizard, m_log_dose}) {
        // Never narrower than their text: the row moves down instead.
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_header_buttons->addWidget(button);
    }
    header->addLayout(m_header_buttons, 0, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(header);

    connect(m_yesterday, &QPushButton::clicked, this, [this] { set_mode(QStringLiteral("yesterday")); });
    connect(m_today, &QPushButton::clicked, this, [this] { set_mode(QStringLiteral("today")); });
    connect(m_tomorrow, &QPushButton::clicked, this, [this] { set_mode(QStringLiteral("tomorrow")); });
    connect(m_glance, &QPushButton::toggled, this, &HomeWidget::set_compact_view);
    connect(m_wizard, &QPushButton::clicked, this, &HomeWidget::open_setup_wizard);
    connect(m_log_dose, &QPushButton::clicked, this, &HomeWidget::log_any_dose);

    // Progress panel.
    auto* progress = new QFrame(this);
    progress->setObjectName(QStringLiteral("ProgressPanel"));
    auto* progress_layout = new QGridLayout(progress);
    progress_layout->setContentsMargins(16, 14, 16, 14);
    progress_layout->setHorizontalSpacing(16);
    progress_layout->setVerticalSpacing(8);
    m_progress_grid = progress_layout;
    m_greeting = make_label(QString(), QStringLiteral("SectionTitle"), true, progress);
    m_progress_line = make_label(QString(), QStringLiteral("CardTitle"), true, progress);
    m_progress_bar = new QProgressBar(progress);
    m_progress_bar->setObjectName(QStringLiteral("DayProgressBar"));
    m_progress_bar->setRange(0, 100);
    m_progress_bar->setTextVisible(true);
    m_progress_bar->setAlignment(Qt::AlignCenter);
    m_completion = make_label(QString(), QStringLiteral("MutedText"), true, progress);
    place_progress(false);
    // The progress and the alerts side by side when the page is wide enough.
    m_panels = new QBoxLayout(QBoxLayout::LeftToRight);
    m_panels->setSpacing(16);
    m_panels->addWidget(progress, 1);
    layout->addLayout(m_panels);

    // Low-stock alerts, hidden until something runs low.
    m_alert_panel = new QFrame(this);
    m_alert_panel->setObjectName(QStringLiteral("AlertPanel"));
    auto* alert_layout = new QVBoxLayout(m_alert_panel);
    alert_layout->setContentsMargins(14, 10, 14, 10);
    alert_layout->setSpacing(4);
    QLabel* alert_header =
        make_label(QStringLiteral("⚠️  Low Stock Alerts"), QStringLiteral("CardTitle"), false, m_alert_panel);
    static const QString alert_style = themed("color: {alert};");
    alert_header->setStyleSheet(alert_style);
    alert_layout->addWidget(alert_header);
    m_alert_rows = new QVBoxLayout;
    m_alert_rows->setSpacing(2);
    alert_layout->addLayout(m_alert_rows);
    // Past the first few lines the rest open in a list of their own.
    m_more_alerts = new QPushButton(m_alert_panel);
    m_more_alerts->setObjectName(QStringLiteral("MoreAlertsButton"));
    m_more_alerts->setFlat(true);
    m_more_alerts->setCursor(Qt::PointingHandCursor);
    m_more_alerts->hide();
    connect(m_more_alerts, &QPushButton::clicked, this, [this] {
        prompts::information(this, QStringLiteral("Low Stock Alerts"), m_alerts.join(QLatin1Char('\n')));
    });
    alert_layout->addWidget(m_more_alerts, 0, Qt::AlignLeft);
    alert_layout->addStretch(1);
    m_alert_panel->hide();
    m_panels->addWidget(m_alert_panel, 1);

    // The board: one column per person, side by side.
    m_board_row = new QHBoxLayout;
    m_board_row->setContentsMargins(0, 0, 0, 0);
    m_board_row->setSpacing(14);
    layout->addLayout(m_board_row, 1);
    m_scroll->setWidget(canvas);

    m_timer = new QTimer(this);
    m_timer->setInterval(REFRESH_INTERVAL_MS);
    connect(m_timer, &QTimer::timeout, this, &HomeWidget::refresh);
    m_timer->start();

    m_drop_timer = new QTimer(this);
    m_drop_timer->setSingleShot(true);
    connect(m_drop_timer, &QTimer::timeout, this, &HomeWidget::delete_dropped);

    m_build_timer = new QTimer(this);
    m_build_timer->setSingleShot(true);
    m_build_timer->setInterval(BUILD_EVERY_MS);
    connect(m_build_timer, &QTimer::timeout, this, [this] { build_near_view(); });
    // Cards come as their places scroll into view.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { build_near_view(); });

    refresh();
}

HomeWidget::~HomeWidget() = default;

// Worked out from the current day at each call, so a board left on "yesterday" or "tomorrow" moves
// on by itself at midnight. A mode that is neither of these means today.
QString HomeWidget::target_date() const {
    QDate day = tvx::today();
    if (m_mode == QStringLiteral("yesterday"))
        day = day.addDays(-1);
    else if (m_mode == QStringLiteral("tomorrow"))
        day = day.addDays(1);
    return day.toString(Qt::ISODate);
}

QString HomeWidget::day_label() const {
    if (m_mode == QStringLiteral("tomorrow"))
        return QStringLiteral("Tomorrow");
    if (m_mode == QStringLiteral("yesterday"))
        return QStringLiteral("Yesterday");
    return QStringLiteral("Today");
}

QString HomeWidget::greeting_text() const {
    // The name comes from the setting, else from the first person in the database, else it is
    // "there".
    QString name = db::get_app_setting(QStringLiteral("primary_user")).trimmed();
    if (name.isEmpty()) {
        const db::Records people = db::get_people();
        name = people.isEmpty() ? QStringLiteral("there") : people.first().value(QStringLiteral("name")).toString();
    }
    const int hour = tvx::now().time().hour();
    // Hours 0 to 11 are morning, 12 to 16 afternoon and the rest evening. These limits differ from
    // those of dose_time_section, which counts the hours before 5:00 as night.
    if (hour < 12)
        return QStringLiteral("🌞 Good Morning, %1").arg(name);
    if (hour < 17)
        return QStringLiteral("☀️ Good Afternoon, %1").arg(name);
    return QStringLiteral("🌙 Good Evening, %1").arg(name);
}

void HomeWidget::refresh() {
    if (postpone_refresh())
        return;
    Q_EMIT refreshed();
    // A read that fails leaves the board as it was and says so in one line; the
    // next refresh reads everything again.
    read_or_keep(this, m_memo, [this] { read_and_show(); });
    // The first slice in the next pass, the others a frame apart.
    if (std::exchange(m_build_after_refresh, false))
        m_build_timer->start(0);
}

void HomeWidget::read_and_show() {
    // The board stays where the user scrolled it; only what changed is rebuilt.
    // Nothing the board reads has moved since the last read: only the time of
    // day can change what it shows.
    if (m_memo.unmoved({target_date(), m_mode, m_compact})) {
        set_text_if_changed(m_greeting, greeting_text());
        place_header_buttons();
        return;
    }

    // Everything is read before anything shown changes.
    const QString day = target_date();
    HomeBoardRead read = HomeBoardModel::read(day, m_compact);
    const QStringList alerts = read_alert_lines(read.fridge_vials, read.schedules);
    const QString greeting = greeting_text();

    ScrollKeeper keep(m_scroll);
    bool replaced = show_alert_lines(alerts);
    const HomeBoardModel::Update update = m_model.take(std::move(read), m_compact);

    if (m_shown_mode != m_mode) {
        m_shown_mode = m_mode;
        for (QPushButton* button : {m_yesterday, m_today, m_tomorrow}) {
            const bool selected = (button == m_yesterday && m_mode == QStringLiteral("yesterday")) ||
                                  (button == m_today && m_mode == QStringLiteral("today")) ||
                                  (button == m_tomorrow && m_mode == QStringLiteral("tomorrow"));
            button->setObjectName(selected ? QStringLiteral("SelectedToggle") : QString());
        }
        for (QPushButton* button : {m_yesterday, m_today, m_tomorrow, m_glance}) {
            button->style()->unpolish(button);
            button->style()->polish(button);
            button->update();
        }
    }

    const QString label = day_label();
    const QStringList& names = m_model.people();
    set_text_if_changed(m_title, QStringLiteral("☀️ %1's Doses").arg(label));
    place_header_buttons();
    set_text_if_changed(m_subtitle,
                        QStringLiteral("%1 checklist for %2. Check Taken to log and keep it visible until tomorrow.")
                            .arg(label, names.isEmpty() ? QStringLiteral("everyone") : formats::name_list(names)));

    show_progress(m_model.items(), label, greeting);

    // Another day, view or set of people: every column anew.
    if (update.new_shape) {
        replaced = true;
        drop_columns();
        m_columns.clear();
        if (update.welcome) {
            build_welcome_panel();
            return;
        }
        for (const HomeBoardModel::Column& shown : update.columns) {
            auto* column = new PersonColumn(shown.person, this, day, m_compact, &m_heights);
            m_board_row->addWidget(column, 1, Qt::AlignTop);
            // Shown at once: its width and its cards' places are needed in this pass.
            if (isVisible())
                column->show();
            m_columns.append(column);
        }
    }
    if (update.welcome)
        return;

    // Each column applies what changed in its own rows.
    for (int index = 0; index < update.columns.size() && index < m_columns.size(); ++index) {
        const HomeBoardModel::Column& shown = update.columns.at(index);
        if ((shown.changes.unchanged() && !update.new_shape) || !m_columns.at(index))
            continue;
        replaced = true;
        m_columns.at(index)->apply(shown.rows, shown.changes);
    }
    if (!replaced) {
        keep.nothing_replaced();
        return;
    }
    if (!builds_lazily()) {
        ensure_all_built();
        return;
    }
    // What is in view before the next frame; the rest once the position is back.
    build_near_view(true);
    m_build_after_refresh = true;
}

void HomeWidget::drop_columns() {
    // Out of sight at once, deleted by a zero timer in the next pass: as
    // deferred deletes the columns of a big board (hundreds of widgets) went
    // in the same pass as the new columns' first layout and paint. A board
    // not shown has no frame to keep short.
    const bool later = isVisible();
    while (QLayoutItem* item = m_board_row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            if (later)
                m_dropped.append(widget);
            else
                widget->deleteLater();
        }
        delete item;
    }
    if (later && !m_dropped.isEmpty())
        m_drop_timer->start(0);
}

void HomeWidget::delete_dropped() {
    // A dialog's own event loop runs this timer too: while one holds the
    // refreshes, the old columns wait for it to close, as widgets a deferred
    // delete is for wait for the event loop they were dropped in.
    if (refresh_held()) {
        m_drop_timer->start(BUILD_EVERY_MS);
        return;
    }
    for (const QPointer<QWidget>& widget : std::exchange(m_dropped, {}))
        delete widget.data();
}

bool HomeWidget::builds_lazily() const {
    return m_shown_once || m_first_build == FirstBuild::FirstScreenFirst;
}

void HomeWidget::build_near_view(bool in_view_only) {
    if (m_building || !isVisible())
        return;
    m_building = true;
    // Laid out now, so that each card's place is where the user will see it.
    m_board_row->activate();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int view = std::max(1, m_scroll->viewport()->height());
    const int top = bar->value();
    int grew = 0;
    bool more = false;
    // What is in view comes before the next frame; what is near it (a screen
    // above and below) and the measuring of guessed heights come in slices.
    const QDeadlineTimer slice(BUILD_SLICE_MS);
    for (const bool in_view : {true, false}) {
        if (!in_view && in_view_only) {
            more = true;
            break;
        }
        for (const QPointer<PersonColumn>& column : std::as_const(m_columns)) {
            if (!column)
                continue;
            const int offset = column->y();
            const PersonColumn::Pass pass =
                in_view
                    ? column->build_between(top - offset, top + view - offset, top - offset, QDeadlineTimer::Forever)
                    : column->build_between(top - view - offset, top + 2 * view - offset, top - offset, slice);
            grew += pass.grew_above;
            // Built cards move the places below them: another look next time.
            more = more || !pass.finished || (!in_view && pass.built > 0);
        }
    }
    for (const QPointer<PersonColumn>& column : std::as_const(m_columns)) {
        if (in_view_only)
            break;
        if (!column || slice.hasExpired()) {
            more = more || (column && column->has_guesses());
            continue;
        }
        const PersonColumn::Pass pass = column->measure_guesses(top - column->y(), slice);
        grew += pass.grew_above;
        more = more || !pass.finished || pass.built > 0;
    }
    keep_still(grew);
    m_building = false;
    if (more)
        m_build_timer->start(BUILD_EVERY_MS);
}

void HomeWidget::keep_still(int grew_above) {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // A thumb the user holds follows the mouse.
    if (grew_above == 0 || bar->isSliderDown())
        return;
    const int value = bar->value();
    // The new heights into the scroll range before the view moves by them.
    m_board_row->invalidate();
    m_board_row->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
    bar->setValue(value + grew_above);
    // And kept there while the range settles.
    const ScrollKeeper keep(m_scroll);
}

bool HomeWidget::heights_settled() const {
    return std::none_of(m_columns.cbegin(), m_columns.cend(),
                        [](const QPointer<PersonColumn>& column) { return column && column->has_guesses(); });
}

void HomeWidget::ensure_all_built() {
    for (const QPointer<PersonColumn>& column : std::as_const(m_columns)) {
        if (column)
            column->build_all();
    }
}

int HomeWidget::cards_still_to_build() const {
    if (!builds_lazily()) {
        int count = 0;
        for (const QPointer<PersonColumn>& column : m_columns)
            count += column ? column->unbuilt() : 0;
        return count;
    }
    const int view = std::max(1, m_scroll->viewport()->height());
    const int top = m_scroll->verticalScrollBar()->value();
    int count = 0;
    for (const QPointer<PersonColumn>& column : m_columns) {
        if (column)
            count += column->unbuilt_between(top - view - column->y(), top + 2 * view - column->y());
    }
    return count;
}

void HomeWidget::build_welcome_panel() {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("ProgressPanel"));
    panel->setAccessibleName(QStringLiteral("Welcome — let’s build your first schedule"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(14);
    layout->addStretch(1);
    QLabel* heading = make_label(QStringLiteral("👋 Welcome — let’s build your first schedule"),
                                 QStringLiteral("SectionTitle"), true, panel);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    QLabel* message = make_label(
        QStringLiteral(
            "Start in Inventory by adding what you currently have on hand. Then add unopened vials in Freezer, "
            "mix a vial so it moves to Fridge, and create a schedule. Once saved, it will appear here on Home."),
        QStringLiteral("MutedText"), true, panel);
    message->setAlignment(Qt::AlignCenter);
    static const QString message_style = themed("color: {muted_blue}; font-size: 14px; padding: 8px;");
    message->setStyleSheet(message_style);
    layout->addWidget(message);
    auto* button = new QPushButton(QStringLiteral("🚀 Open Setup Wizard"), panel);
    button->setObjectName(QStringLiteral("PrimaryButton"));
    button->setMinimumHeight(42);
    connect(button, &QPushButton::clicked, this, &HomeWidget::open_setup_wizard);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_board_row->addWidget(panel, 1);
}

void HomeWidget::refresh_current_tab() {
    refresh();
}

void HomeWidget::set_mode(const QString& mode) {
    // An unknown mode is dropped without a refresh. This keeps m_mode to the three words that
    // target_date, day_label and the button marking compare with.
    if (mode != QStringLiteral("today") && mode != QStringLiteral("yesterday") && mode != QStringLiteral("tomorrow"))
        return;
    m_mode = mode;
    refresh();
}

void HomeWidget::set_compact_view(bool on) {
    m_compact = on;
    {
        // Called by the button's own toggled signal and possibly from code. In the second case
        // setChecked would emit toggled, come back here and refresh twice.
        const QSignalBlocker blocker(m_glance);
        m_glance->setChecked(on);
    }
    // The text names the view that the next click leads to, not the one shown now.
    m_glance->setText(on ? QStringLiteral("▦ Card View") : QStringLiteral("☷ At a Glance"));
    refresh();
}

void HomeWidget::open_setup_wizard() {
    // Calling an empty std::function throws, so without a callback the buttons do nothing.
    if (m_open_setup_wizard)
        m_open_setup_wizard();
}

void HomeWidget::log_any_dose() {
    const RefreshHold hold;
    if (!log_dose_by_hand(this, {}, target_date()))
        return;
    SuccessDialog done(QStringLiteral("✨ Dose Logged!"),
                       QStringLiteral("Dose was added to History and linked vial remaining mg was updated."), this);
    done.exec();
    refresh();
}

void HomeWidget::resizeEvent(QResizeEvent* event) {
    HomeBoard::resizeEvent(event);
    place_header_buttons();
    place_panels();
    // Another width, other card heights; another height, other cards in view.
    if (m_shown_once)
        m_build_timer->start(BUILD_EVERY_MS);
}

void HomeWidget::place_panels() {
    const QBoxLayout::Direction direction =
        width() >= PANELS_SIDE_BY_SIDE_WIDTH ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_panels->direction() != direction)
        m_panels->setDirection(direction);
    place_progress(height() < SHORT_WINDOW_HEIGHT);
}

void HomeWidget::place_progress(bool one_line) {
    if (m_progress_one_line == one_line && m_progress_grid->count() > 0)
        return;
    m_progress_one_line = one_line;
    for (QWidget* part : std::initializer_list<QWidget*>{m_greeting, m_progress_line, m_progress_bar, m_completion})
        m_progress_grid->removeWidget(part);
    // One line: how far the day is and its bar; the greeting and the
    // encouragement wait for a taller window.
    m_greeting->setVisible(!one_line);
    m_completion->setVisible(!one_line);
    m_progress_line->setWordWrap(!one_line);
    if (one_line) {
        m_progress_grid->addWidget(m_progress_line, 0, 0);
        m_progress_grid->addWidget(m_progress_bar, 0, 1);
        m_progress_grid->setColumnStretch(1, 1);
        return;
    }
    m_progress_grid->setColumnStretch(1, 0);
    m_progress_grid->addWidget(m_greeting, 0, 0, 1, 2);
    m_progress_grid->addWidget(m_progress_line, 1, 0, 1, 2);
    m_progress_grid->addWidget(m_progress_bar, 2, 0, 1, 2);
    m_progress_grid->addWidget(m_completion, 3, 0, 1, 2);
}

void HomeWidget::place_header_buttons() {
    const QMargins margins = layout()->contentsMargins();
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    const int room = width() - margins.left() - margins.right() - (bar->isVisible() ? bar->width() : 0);
    const int wanted =
        m_title->sizeHint().width() + m_header->horizontalSpacing() + m_header_buttons->sizeHint().width();
    const bool below = wanted > room;
    if (below == m_header_buttons_below)
        return;
    m_header_buttons_below = below;
    m_header->removeItem(m_header_buttons);
    if (below)
        m_header->addLayout(m_header_buttons, 1, 0, 1, 2, Qt::AlignLeft);
    else
        m_header->addLayout(m_header_buttons, 0, 1, Qt::AlignTop | Qt::AlignRight);
}

void HomeWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_shown_once = true;
    refresh();
    // The first frame shows the cards in view; the rest come as the user scrolls.
    build_near_view();
}

} // namespace ui
