#include "ui/home/home_widget.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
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
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

using namespace home_parts;

namespace {

constexpr int REFRESH_INTERVAL_MS = 120000;
// Cards of a column on the first screen below the header, the progress panel
// and the alerts at the window's opening size (a due card is ~500 px tall).
constexpr int FIRST_SCREEN_CARDS = 1;
// When the cards below the first screen are built at the latest.
constexpr int PENDING_CARDS_AT_LATEST_MS = 400;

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
    : HomeBoard(parent), m_open_setup_wizard(std::move(open_setup_wizard)),
      m_cards_at_once(first_build == FirstBuild::FirstScreenFirst ? FIRST_SCREEN_CARDS : -1) {
    setObjectName(QStringLiteral("HomeWidget"));
    setStyleSheet(HOME_STYLE);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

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
    auto* progress_layout = new QVBoxLayout(progress);
    progress_layout->setContentsMargins(16, 14, 16, 14);
    progress_layout->setSpacing(8);
    m_greeting = make_label(QString(), QStringLiteral("SectionTitle"), true, progress);
    m_progress_line = make_label(QString(), QStringLiteral("CardTitle"), true, progress);
    m_progress_bar = new QProgressBar(progress);
    m_progress_bar->setObjectName(QStringLiteral("DayProgressBar"));
    m_progress_bar->setRange(0, 100);
    m_progress_bar->setTextVisible(true);
    m_progress_bar->setAlignment(Qt::AlignCenter);
    m_completion = make_label(QString(), QStringLiteral("MutedText"), true, progress);
    progress_layout->addWidget(m_greeting);
    progress_layout->addWidget(m_progress_line);
    progress_layout->addWidget(m_progress_bar);
    progress_layout->addWidget(m_completion);
    layout->addWidget(progress);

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
    m_alert_panel->hide();
    layout->addWidget(m_alert_panel);

    // The board: one column per person, side by side.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("BoardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* canvas = new QWidget(m_scroll);
    canvas->setObjectName(QStringLiteral("BoardCanvas"));
    m_board_row = new QHBoxLayout(canvas);
    m_board_row->setContentsMargins(0, 0, 0, 0);
    m_board_row->setSpacing(14);
    m_scroll->setWidget(canvas);
    layout->addWidget(m_scroll, 1);

    m_timer = new QTimer(this);
    m_timer->setInterval(REFRESH_INTERVAL_MS);
    connect(m_timer, &QTimer::timeout, this, &HomeWidget::refresh);
    m_timer->start();

    refresh();
}

HomeWidget::~HomeWidget() = default;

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
    QString name = db::get_app_setting(QStringLiteral("primary_user")).trimmed();
    if (name.isEmpty()) {
        const db::Records people = db::get_people();
        name = people.isEmpty() ? QStringLiteral("there") : people.first().value(QStringLiteral("name")).toString();
    }
    const int hour = tvx::now().time().hour();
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
    const db::Records schedules = db::get_schedules(false);
    const db::Records fridge_vials = db::get_fridge_vials();
    const QStringList alerts = read_alert_lines(fridge_vials, schedules);
    const QString day = target_date();
    db::Records items = db::get_home_board_items_for_date(day);
    const db::Records people = db::get_people();
    const QString greeting = greeting_text();
    const bool welcome = schedules.isEmpty() && !people.isEmpty();
    // The cards' titration lines need every schedule's steps: read them once.
    std::optional<QHash<qint64, db::Records>> steps;
    if (!welcome && !m_compact) {
        const bool any_due = std::any_of(items.cbegin(), items.cend(), [](const db::Record& item) {
            return text_of(item, "home_status") != QStringLiteral("taken") &&
                   text_of(item, "home_status") != QStringLiteral("washout");
        });
        if (any_due)
            steps = db::get_titration_steps_by_schedule();
    }

    ScrollKeeper keep(m_scroll);
    bool replaced = show_alert_lines(alerts);
    set_schedules(schedules);
    set_fridge_vials(fridge_vials);
    if (steps)
        set_titration_steps(std::move(*steps));
    show_taken_slots_as_scheduled(items);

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
    QStringList names;
    for (const db::Record& person : people)
        names.append(text_of(person, "name"));
    set_text_if_changed(m_title, QStringLiteral("☀️ %1's Doses").arg(label));
    place_header_buttons();
    set_text_if_changed(
        m_subtitle,
        QStringLiteral("%1 checklist for %2. Check Taken to log and keep it visible until tomorrow.")
            .arg(label, names.isEmpty() ? QStringLiteral("everyone") : names.join(QStringLiteral(" and "))));

    show_progress(items, label, greeting);

    // Another day, view or set of people: every column anew.
    const BoardShape shape{day, m_compact, welcome, names, vial_stock_units()};
    if (!(shape == m_shape)) {
        m_shape = shape;
        replaced = true;
        ui::clear_layout(m_board_row);
        m_columns.clear();
        if (welcome) {
            build_welcome_panel();
            return;
        }
    }
    if (welcome)
        return;

    // Otherwise only the columns whose cards would differ.
    for (int index = 0; index < names.size(); ++index) {
        const QString& name = names.at(index);
        QList<HomeCardInput> cards;
        for (const db::Record& item : std::as_const(items)) {
            if (text_of(item, "person_name") == name)
                cards.append(card_input(item));
        }
        if (index < m_columns.size() && m_columns.at(index).widget && m_columns.at(index).cards == cards)
            continue;
        replaced = true;
        // The same column with other cards: only the cards that differ are built.
        if (index < m_columns.size()) {
            if (auto* shown = qobject_cast<PersonColumn*>(m_columns.at(index).widget.data());
                shown && shown->update_cards(cards)) {
                m_columns[index].cards = std::move(cards);
                continue;
            }
        }
        auto* column = new PersonColumn(name, cards, this, day, m_compact, nullptr, m_cards_at_once);
        if (index < m_columns.size()) {
            QWidget* old = m_columns.at(index).widget;
            const int position = old ? m_board_row->indexOf(old) : -1;
            if (old) {
                m_board_row->removeWidget(old);
                old->hide();
                old->deleteLater();
            }
            m_board_row->insertWidget(position < 0 ? index : position, column, 1, Qt::AlignTop);
            m_columns[index] = {column, std::move(cards)};
        } else {
            m_board_row->addWidget(column, 1, Qt::AlignTop);
            m_columns.append({column, std::move(cards)});
        }
    }
    if (!replaced)
        keep.nothing_replaced();
    // Cards left for after the first frame come then, or soon in any case
    // (a board that is not shown paints no frame).
    if (m_cards_at_once >= 0 && cards_still_to_build() > 0)
        QTimer::singleShot(PENDING_CARDS_AT_LATEST_MS, this, &HomeWidget::build_pending_cards);
    m_cards_at_once = -1;
}

void HomeWidget::build_pending_cards() {
    for (const ShownColumn& column : std::as_const(m_columns)) {
        if (auto* built = qobject_cast<PersonColumn*>(column.widget.data()))
            built->build_pending();
    }
}

void HomeWidget::paintEvent(QPaintEvent* event) {
    HomeBoard::paintEvent(event);
    // The first screen is on screen: the cards below it come in the next pass.
    if (cards_still_to_build() > 0)
        QTimer::singleShot(0, this, &HomeWidget::build_pending_cards);
}

int HomeWidget::cards_still_to_build() const {
    int count = 0;
    for (const ShownColumn& column : m_columns) {
        if (auto* built = qobject_cast<PersonColumn*>(column.widget.data()))
            count += built->cards_still_to_build();
    }
    return count;
}

void HomeWidget::show_taken_slots_as_scheduled(db::Records& items) const {
    for (db::Record& item : items) {
        if (text_of(item, "home_status") != QStringLiteral("taken"))
            continue;
        const db::Record* schedule = schedule_record(item.value(QStringLiteral("id")).toLongLong());
        const QString slot =
            slot_as_scheduled(text_of(item, "dose_time"), schedule ? text_of(*schedule, "dose_time") : QString());
        item.insert(QStringLiteral("dose_time"), slot);
        item.insert(QStringLiteral("dose_times"), slot);
    }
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
    if (mode != QStringLiteral("today") && mode != QStringLiteral("yesterday") && mode != QStringLiteral("tomorrow"))
        return;
    m_mode = mode;
    refresh();
}

void HomeWidget::set_compact_view(bool on) {
    m_compact = on;
    {
        const QSignalBlocker blocker(m_glance);
        m_glance->setChecked(on);
    }
    m_glance->setText(on ? QStringLiteral("▦ Card View") : QStringLiteral("☷ At a Glance"));
    refresh();
}

void HomeWidget::open_setup_wizard() {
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
}

void HomeWidget::place_header_buttons() {
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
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
    refresh();
}

HomeCardInput HomeWidget::card_input(const db::Record& item) const {
    HomeCardInput input;
    input.item = item;
    const qint64 id = item.value(QStringLiteral("id")).toLongLong();
    if (const db::Record* schedule = schedule_record(id))
        input.schedule = *schedule;
    if (const db::Records* steps = titration_steps(id)) {
        input.steps = *steps;
        input.steps_read = true;
    }
    input.forecast = run_out_key(item);
    return input;
}

} // namespace ui
