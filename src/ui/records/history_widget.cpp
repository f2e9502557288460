/*
 * Shows dose history side by side, one column of doses per person, under window, search, person,
 * peptide and sort controls and a row of counters. Each control writes into the Choices object
 * shared by the whole session and then calls refresh(), so the widgets only mirror that state. A
 * refresh reads all the lists need from the store first and touches the screen afterwards, which
 * keeps the old view whole when a read throws. Slower work trails behind on timers: the total
 * count, then the adherence panels one at a time. Lists, columns and cards are rebuilt only when
 * the profiles or compounds behind them change.
 */
#include "ui/records/history_widget.h"

#include "ui/records/history_widget_parts.h"

#include "clock.h"
#include "database/database.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "rules/history_export.h"
#include "rules/history_filter.h"
#include "ui/common/flow_row.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/page_parts.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/screen_styles.h"
#include "ui/common/scroll_keeper.h"
#include "ui/common/summary_card.h"
#include "ui/common/user_actions.h"
#include "ui/records/history_adherence.h"
#include "ui/records/history_column.h"
#include "ui/records/history_dialog.h"
#include "ui/records/history_report.h"
#include "styles.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStandardPaths>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace ui {

using namespace history_parts;

namespace {

// The names after # have to match the object names set in the code below. SelectedToggle is the
// one show_choices() moves between the window buttons to mark the chosen one.
const QString HISTORY_STYLE = card_screen_style(QStringLiteral("HistoryCard")) + themed(R"(
QFrame#PersonColumn { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame#PersonColumn QLabel { background: transparent; }
QPushButton#SelectedToggle { background-color: {selection}; border: 1px solid {accent}; font-weight: bold; }
QPushButton#DeleteButton { background-color: {delete_button}; border: 1px solid {delete_border}; }
QPushButton#EditButton { background-color: {edit_button}; border: 1px solid {accent}; }
QListView#HistoryList { background: transparent; border: none; }
QScrollArea#HistoryScroll, QWidget#HistoryColumns { background: transparent; }
)") + form_field_style({QStringLiteral("QComboBox"), QStringLiteral("QLineEdit"), QStringLiteral("QDateEdit")});

// Tall enough for a column's head, its adherence line and a card.
constexpr int COLUMNS_MINIMUM_HEIGHT = 340;
// Two frames of about 16 ms each, so the lists are painted before the adherence panels start
// reading.
constexpr int PANELS_AFTER_MS = 32;

} // namespace

// One object for the whole process, created on first call and handed out by reference. It outlives
// the widget, so a screen built later starts from the same window, filters and search, and every
// caller sees a change at once.
Choices& history_parts::choices() {
    static Choices kept;
    return kept;
}

// Only the stored choices go back to their defaults. A HistoryWidget already on screen keeps its
// view until its next refresh() reads them.
void HistoryWidget::forget_session_choices() {
    choices() = Choices();
}

HistoryWidget::HistoryWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(HISTORY_STYLE);
    auto* root = page_layout(this);
    const PageHeader header =
        page_header(this, QStringLiteral("📖 Dose History"),
                    QStringLiteral("Track every dose. Edit saved entries and review each person side-by-side."),
                    QStringLiteral("➕ Log Dose"), QStringLiteral("LogDoseButton"));
    auto* export_button = new QPushButton(QStringLiteral("⬇ Export CSV…"), this);
    export_button->setObjectName(QStringLiteral("ExportCsvButton"));
    export_button->setMinimumHeight(42);
    auto* report_button = new QPushButton(QStringLiteral("🖨 Report…"), this);
    report_button->setObjectName(QStringLiteral("ReportButton"));
    report_button->setMinimumHeight(42);
    // Both buttons are inserted at the current index of the log button, which moves right each
    // time. The row therefore ends as Report, Export, Log Dose.
    header.row->insertWidget(header.row->indexOf(header.button), report_button, 0, Qt::AlignTop);
    header.row->insertWidget(header.row->indexOf(header.button), export_button, 0, Qt::AlignTop);
    root->addLayout(header.row);
    connect(header.button, &QPushButton::clicked, this, &HistoryWidget::add_log);
    connect(export_button, &QPushButton::clicked, this, &HistoryWidget::export_csv);
    connect(report_button, &QPushButton::clicked, this, &HistoryWidget::save_report);

    // The window choice and the counters share a line (two when the window
    // is narrow): the lists below get the height.
    auto* top = new FlowRow(16);
    auto* windows_box = new QWidget(this);
    auto* windows = new QHBoxLayout(windows_box);
    windows->setContentsMargins(0, 0, 0, 0);
    windows->setSpacing(8);
    for (const rules::FilterOption& option : rules::FILTER_OPTIONS) {
        auto* button = new QPushButton(option.label, this);
        // show_choices() reads this property back to find which button belongs to the current
        // mode, so each button in m_filter_buttons needs it.
        button->setProperty("mode", option.mode);
        connect(button, &QPushButton::clicked, this, [this, mode = option.mode] { set_filter(mode); });
        m_filter_buttons.append(button);
        windows->addWidget(button);
    }
    // The window: the fixed ones, or a range of the user's own.
    m_range_button = new QPushButton(QStringLiteral("📅 Range"), this);
    m_range_button->setObjectName(QStringLiteral("RangeButton"));
    m_range_button->setProperty("mode", rules::CUSTOM_FILTER_MODE);
    m_filter_buttons.append(m_range_button);
    connect(m_range_button, &QPushButton::clicked, this, [this] { set_filter(rules::CUSTOM_FILTER_MODE); });
    windows->addWidget(m_range_button);
    auto date_edit = [this](const QString& name, const QString& accessible) {
        auto* edit = new NoWheelDateEdit(this);
        edit->setObjectName(name);
        edit->setAccessibleName(accessible);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(formats::date_field_format());
        return edit;
    };
    m_from = date_edit(QStringLiteral("HistoryFrom"), QStringLiteral("From"));
    m_to = date_edit(QStringLiteral("HistoryTo"), QStringLiteral("To"));
    windows->addWidget(m_from);
    m_dash = new QLabel(QStringLiteral("–"), this);
    windows->addWidget(m_dash);
    windows->addWidget(m_to);
    top->addWidget(windows_box);

    auto* counters_box = new QWidget(this);
    m_counters = new QHBoxLayout(counters_box);
    m_counters->setContentsMargins(0, 0, 0, 0);
    m_counters->setSpacing(12);
    m_today = new SummaryCard(QStringLiteral("Today"), 0, this);
    m_showing = new SummaryCard(QStringLiteral("Showing"), 0, this);
    m_total = new SummaryCard(QStringLiteral("Total Logs"), 0, this);
    m_counters->addWidget(m_today);
    m_counters->addWidget(m_showing);
    m_counters->addWidget(m_total);
    top->addWidget(counters_box);

    // The buttons sit in the middle of the counters' height (styled first:
    // the sheet sets the counters' fonts).
    for (QWidget* part : counters_box->findChildren<QWidget*>())
        part->ensurePolished();
    // Taking the height from the counters' size hint only works after the polishing above, since
    // the fonts from the style sheet decide that hint.
    windows_box->setMinimumHeight(counters_box->sizeHint().height());
    root->addLayout(top);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("HistorySearch"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setPlaceholderText(QStringLiteral("🔎 Compound, notes, site or vial"));
    m_search->setToolTip(
        QStringLiteral("Shows the doses whose compound, notes, injection site or vial name hold every word typed."));
    m_search->setClearButtonEnabled(true);
    filters->addWidget(m_search, 1);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("Person"), this));
    m_person = new NoWheelComboBox(this);
    m_person->setObjectName(QStringLiteral("PersonFilter"));
    m_person->setAccessibleName(QStringLiteral("Person"));
    m_person->setMinimumWidth(120);
    // The entry without an id stands for no person filter. It has to stay at index 0, because
    // read_and_show() falls back to that index when it finds no matching id.
    m_person->addItem(rules::EVERYONE, QVariant());
    filters->addWidget(m_person);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("Peptide"), this));
    m_peptide = new NoWheelComboBox(this);
    m_peptide->setObjectName(QStringLiteral("PeptideFilter"));
    m_peptide->setAccessibleName(QStringLiteral("Peptide"));
    m_peptide->setMinimumWidth(150);
    m_peptide->addItem(rules::ALL_PEPTIDES, QVariant());
    filters->addWidget(m_peptide);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("Sort"), this));
    m_sort = new NoWheelComboBox(this);
    m_sort->setObjectName(QStringLiteral("SortChoice"));
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    m_sort->setMinimumWidth(140);
    m_sort->addItems(rules::SORT_OPTIONS);
    filters->addWidget(m_sort);
    root->addLayout(filters);

    // The columns fill what the window leaves them; in a short window the page
    // scrolls down to lists tall enough to read, never sideways.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("HistoryScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The host follows the height of the viewport but never goes below its minimum: in a 500 pixel
    // viewport it is 500 high, in a 200 pixel one it stays 340 and the page scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* host = new QWidget(m_scroll);
    host->setObjectName(QStringLiteral("HistoryColumns"));
    host->setMinimumHeight(COLUMNS_MINIMUM_HEIGHT);
    m_columns_row = new QHBoxLayout(host);
    m_columns_row->setContentsMargins(0, 0, 0, 0);
    m_columns_row->setSpacing(14);
    m_scroll->setWidget(host);
    root->addWidget(m_scroll, 1);

    // The controls take over the kept choices before their signals are connected, and the first
    // refresh() comes last, when every widget it fills exists.
    show_choices();
    // Moving one end past the other drags the other along. With a range of 1 to 5 March, setting
    // the start to 10 March passes 10 to 10 March; the end field below mirrors this with the
    // earlier of the two dates.
    connect(m_from, &QDateEdit::dateChanged, this,
            [this](const QDate& first) { set_date_range(first, std::max(first, m_to->date())); });
    connect(m_to, &QDateEdit::dateChanged, this,
            [this](const QDate& last) { set_date_range(std::min(last, m_from->date()), last); });
    connect(m_person, &QComboBox::currentIndexChanged, this, [this] {
        choices().person = db::optional_id(m_person->currentData());
        refresh();
    });
    connect(m_peptide, &QComboBox::currentIndexChanged, this, [this] {
        choices().peptide = db::optional_id(m_peptide->currentData());
        refresh();
    });
    // The sort is kept as its text, not its index, and show_choices() looks that text up again in
    // the options.
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this] {
        choices().sort = m_sort->currentText();
        refresh();
    });
    connect(m_search, &QLineEdit::textChanged, this, &HistoryWidget::set_search);
    refresh();
}

QString HistoryWidget::filter_mode() const {
    return choices().mode;
}

std::optional<qint64> HistoryWidget::chosen_person() const {
    return choices().person;
}

// Turns the choices into the store's filter, with days as ISO text. Empty dates mean no limit,
// which window_days() relies on. The person is left out on purpose: the counts cover every
// profile, and read_and_show() sets the person for each column's own query.
db::HistoryFilter HistoryWidget::current_filter() const {
    const Choices& now = choices();
    db::HistoryFilter filter;
    if (now.mode == rules::CUSTOM_FILTER_MODE && now.first.isValid() && now.last.isValid()) {
        filter.first_date = now.first.toString(Qt::ISODate);
        filter.last_date = now.last.toString(Qt::ISODate);
    } else {
        // A custom mode without two valid dates also lands here, so the mode's own window decides
        // instead of an invalid date turned into text.
        const rules::DateWindow window = rules::date_window(now.mode, tvx::today());
        if (window.limited()) {
            filter.first_date = window.first.toString(Qt::ISODate);
            filter.last_date = window.last.toString(Qt::ISODate);
        }
    }
    filter.peptide_id = now.peptide;
    filter.search = now.search;
    return filter;
}

// The widgets say what the choices are (they may come from an earlier screen).
void HistoryWidget::show_choices() {
    const Choices& now = choices();
    // Setting the fields must not look like the user's doing. Unblocked, a date change would reach
    // set_date_range(), which switches the mode to custom, so merely showing a fixed window would
    // turn it into a range.
    const QSignalBlocker quiet_from(m_from);
    const QSignalBlocker quiet_to(m_to);
    const QSignalBlocker quiet_search(m_search);
    const QSignalBlocker quiet_sort(m_sort);
    const bool custom = now.mode == rules::CUSTOM_FILTER_MODE;
    // In custom mode this window goes unused, as the range's own dates are shown. The default mode
    // merely gives date_window() a fixed mode to work with.
    const rules::DateWindow window = rules::date_window(custom ? rules::DEFAULT_FILTER_MODE : now.mode, tvx::today());
    m_from->setDate(custom ? now.first : window.first);
    m_to->setDate(custom ? now.last : window.last);
    m_from->setVisible(custom);
    m_to->setVisible(custom);
    m_dash->setVisible(custom);
    // While the user types, the field already holds the stored words and is left alone. Setting
    // the text again would throw the cursor to the end of the line in the middle of an edit.
    if (m_search->text() != now.search)
        m_search->setText(now.search);
    // An unknown sort text gives index -1, which is raised to 0, the first option.
    m_sort->setCurrentIndex(std::max(0, int(rules::SORT_OPTIONS.indexOf(now.sort))));
    for (QPushButton* button : std::as_const(m_filter_buttons)) {
        const QString name = button->property("mode").toString() == now.mode ? QStringLiteral("SelectedToggle")
                             : button == m_range_button                      ? QStringLiteral("RangeButton")
                                                                             : QString();
        if (button->objectName() == name)
            continue;
        // Qt does not match the style sheet again when an object name changes, so the button is
        // unpolished and polished by hand. Buttons whose name stays the same are skipped above to
        // spare that work.
        button->setObjectName(name);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void HistoryWidget::set_filter(const QString& mode) {
    Choices& now = choices();
    if (mode == rules::CUSTOM_FILTER_MODE && !now.first.isValid()) {
        // A range starts as the window on show, to be moved from there.
        const rules::DateWindow window = rules::date_window(
            now.mode == rules::CUSTOM_FILTER_MODE ? rules::DEFAULT_FILTER_MODE : now.mode, tvx::today());
        // Without a limited window to start from, the range is the last 30 days counting today:
        // from 30 January, 29 days back is 1 January. A range set earlier in the session is not
        // replaced, because the check above asks for an invalid first day.
        now.first = window.limited() ? window.first : tvx::today().addDays(-29);
        now.last = window.limited() ? window.last : tvx::today();
    }
    // The mode is stored before the two calls, since both read it from the shared choices and take
    // no argument.
    now.mode = mode;
    show_choices();
    refresh();
}

void HistoryWidget::set_date_range(const QDate& first, const QDate& last) {
    if (!first.isValid() || !last.isValid())
        return;
    Choices& now = choices();
    // Callers may pass the days in either order; they are stored with the earlier one first. An
    // invalid day was turned away above and leaves the current range as it is.
    now.first = std::min(first, last);
    now.last = std::max(first, last);
    now.mode = rules::CUSTOM_FILTER_MODE;
    show_choices();
    refresh();
}

void HistoryWidget::set_search(const QString& words) {
    // Unchanged words end here, so setting the same search again costs no store read.
    if (choices().search == words)
        return;
    choices().search = words;
    show_choices();
    refresh();
}

void HistoryWidget::rebuild_peptide_list(const db::Records& peptides) {
    // An unchanged list is left standing. After a rebuild the selection is back on the first entry
    // with signals blocked, and read_and_show() then selects the chosen compound again.
    if (peptides == m_peptides)
        return;
    m_peptides = peptides;
    const QSignalBlocker quiet(m_peptide);
    m_peptide->clear();
    m_peptide->addItem(rules::ALL_PEPTIDES, QVariant());
    for (const db::Record& peptide : peptides)
        m_peptide->addItem(peptide.value(QStringLiteral("name")).toString(), peptide.value(QStringLiteral("id")));
}

void HistoryWidget::rebuild_person_list(const db::Records& people) {
    // m_people still holds the previous people here, as read_and_show() replaces it only after
    // this call. The entry count is checked too: two people make three entries, with the one for
    // everyone on top.
    if (people == m_people && m_person->count() == people.size() + 1)
        return;
    const QSignalBlocker quiet(m_person);
    m_person->clear();
    m_person->addItem(rules::EVERYONE, QVariant());
    for (const db::Record& person : people)
        m_person->addItem(person.value(QStringLiteral("name")).toString(), person.value(QStringLiteral("id")));
}

void HistoryWidget::rebuild_columns(const db::Records& people) {
    QList<qint64> wanted;
    for (const db::Record& person : people)
        wanted << id_of(person);
    QList<qint64> have;
    for (const PersonHistoryColumn* column : std::as_const(m_columns))
        have << column->person_id();
    // Ids and their order both count: the same profiles in another order still lay the row out
    // again. A changed name alone does not, as show_read() hands the name to the column.
    if (wanted == have)
        return;
    // Columns of profiles still there stay, with their lists where they were.
    QList<PersonHistoryColumn*> kept;
    for (const db::Record& person : people) {
        const qint64 id = id_of(person);
        PersonHistoryColumn* column = nullptr;
        for (PersonHistoryColumn* old : std::as_const(m_columns)) {
            if (old->person_id() == id)
                column = old;
        }
        if (!column) {
            column = new PersonHistoryColumn(id, person.value(QStringLiteral("name")).toString(),
                                             m_columns_row->parentWidget());
            connect(column, &PersonHistoryColumn::edit_requested, this, &HistoryWidget::edit_log);
            connect(column, &PersonHistoryColumn::delete_requested, this, &HistoryWidget::delete_log);
            // The list reports its own later reads through this signal. An empty detail means the
            // read went well and takes the failure message away.
            connect(column->list(), &HistoryListView::read_failed, this, [this](const QString& detail) {
                if (detail.isEmpty())
                    clear_read_failure(this);
                else
                    show_read_failure(this, detail);
            });
        }
        kept.append(column);
    }
    for (PersonHistoryColumn* old : std::as_const(m_columns)) {
        if (!kept.contains(old)) {
            // Deletion waits for the event loop, so the column is hidden at once to vanish from
            // the page now. Panels still queued for it hold a QPointer, which turns null when it
            // is deleted.
            old->hide();
            old->deleteLater();
        }
    }
    // takeAt() hands over the layout item, which has to be deleted here. The widgets belong to the
    // host, so they survive and are added back in the order of the people.
    while (QLayoutItem* item = m_columns_row->takeAt(0))
        delete item; // the columns themselves stay
    for (PersonHistoryColumn* column : std::as_const(kept))
        m_columns_row->addWidget(column, 1);
    m_columns = kept;
}

void HistoryWidget::update_counters(const db::HistoryCounts& counts, const db::Records& people, qint64 showing) {
    m_today->set_value(qlonglong(counts.today));
    m_showing->set_value(qlonglong(showing));
    // A negative total means it has not been counted yet. The card shows a placeholder and the
    // count runs on a later turn of the event loop.
    if (counts.total >= 0) {
        m_total->set_value(qlonglong(counts.total));
    } else if (!m_total_pending) {
        m_total->set_value(QStringLiteral("…"));
        // While a count is waiting, further refreshes do not queue another. The flag is cleared
        // before the read, so a failed count does not block the next one.
        m_total_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_total_pending = false;
            try {
                m_total->set_value(qlonglong(db::get_history_total()));
            } catch (const std::exception& error) {
                // The card keeps its "…"; the next refresh counts again.
                show_read_failure(this, QString::fromUtf8(error.what()));
            }
        });
    }
    QStringList names;
    QStringList values;
    for (const db::Record& person : people) {
        names << person.value(QStringLiteral("name")).toString();
        // Names and numbers are gathered in the same order, so the second number in the card
        // belongs to the second name in its title.
        values << QString::number(counts.matching.value(id_of(person)));
    }
    const QString title = names.join(QStringLiteral(" / "));
    if (people.isEmpty() || title != m_per_person_title) {
        // The card's title names the profiles: a new card when they change.
        if (m_per_person) {
            m_per_person->hide();
            m_per_person->deleteLater();
            m_per_person = nullptr;
        }
        if (!people.isEmpty()) {
            m_per_person = new SummaryCard(title, QString(), this);
            // Index 3 is the place after the three fixed cards. A replaced card may still sit in
            // the layout until it is deleted, and the new one goes in front of it.
            m_counters->insertWidget(3, m_per_person);
        }
        m_per_person_title = people.isEmpty() ? QString() : title;
    }
    if (m_per_person)
        m_per_person->set_value(values.join(QStringLiteral(" / ")));
}

void HistoryWidget::refresh() {
    // A postponed refresh is handed over as a callback that calls refresh() again, so nothing is
    // read now.
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    // The lists keep the logs they show when a read fails.
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void HistoryWidget::read_and_show() {
    // This is a reference to the shared choices, not a copy. Any new choice that affects the logs
    // has to join the memo's key below, or changing it would return early and leave the old logs
    // on screen.
    const Choices& now = choices();
    // The same store, day and choices show the same logs.
    if (m_memo.unmoved(
            {now.mode, now.first, now.last, id_data(now.person), id_data(now.peptide), now.sort, now.search}))
        return;
    // Everything is read before anything shown changes.
    const db::Records peptides = db::get_peptides();
    const db::Records people = db::get_people();
    // A chosen compound or person that is gone gives way to all of them.
    Choices& kept = choices();
    auto listed = [](const db::Records& rows, const std::optional<qint64>& id) {
        return id &&
               std::any_of(rows.cbegin(), rows.cend(), [&id](const db::Record& row) { return id_of(row) == *id; });
    };
    // The resets also show through the other reference above, since both name the same object.
    // They have to come before the filter is built, or it would still ask for a compound that no
    // longer exists.
    if (kept.peptide && !listed(peptides, kept.peptide))
        kept.peptide.reset();
    if (kept.person && !listed(people, kept.person))
        kept.person.reset();
    const db::HistoryFilter filter = current_filter();
    const db::HistoryOrder order = rules::history_order(now.sort);
    // The whole history's count follows the first frame when the file changed.
    const db::HistoryCounts counts = db::get_history_counts(filter, order, tvx::today_iso(), false);

    // Holds what was read for each column until every read has succeeded, so a failure halfway
    // leaves no column updated and its neighbour stale.
    struct ColumnRead {
        qint64 person;
        QString name;
        HistoryListModel::Read read;
    };
    QList<ColumnRead> reads;
    qint64 showing = 0;
    for (const db::Record& person : people) {
        const qint64 id = id_of(person);
        if (now.person && *now.person != id)
            continue;
        HistoryListQuery query;
        query.filter = filter;
        query.filter.person_id = id;
        query.order = order;
        query.segments = counts.segments.value(id);
        // Only the columns that will be shown are added up. With one person chosen, the card
        // counts that person's doses alone.
        showing += query.count();
        PersonHistoryColumn* column = nullptr;
        for (PersonHistoryColumn* c : std::as_const(m_columns)) {
            if (c->person_id() == id)
                column = c;
        }
        // A person without a column yet is read through a throwaway model, so no widget has to be
        // created before all reads are done.
        const HistoryListModel scratch;
        reads.append({id, person.value(QStringLiteral("name")).toString(),
                      column ? column->read(query) : scratch.read(query, 0, 0)});
    }

    rebuild_peptide_list(peptides);
    rebuild_person_list(people);
    m_people = people;
    {
        // Selecting an entry would otherwise fire the handlers from the constructor and start
        // another refresh inside this one.
        const QSignalBlocker quiet_peptide(m_peptide);
        const QSignalBlocker quiet_person(m_person);
        m_peptide->setCurrentIndex(std::max(0, m_peptide->findData(id_data(kept.peptide))));
        m_person->setCurrentIndex(std::max(0, m_person->findData(id_data(kept.person))));
    }
    show_choices();
    update_counters(counts, people, showing);
    // The page stays where it was; the lists keep their own places row by row.
    ScrollKeeper keep(m_scroll);
    if (m_columns.size() == people.size())
        keep.nothing_replaced();
    rebuild_columns(people);
    for (PersonHistoryColumn* column : std::as_const(m_columns))
        column->setVisible(!now.person || *now.person == column->person_id());
    for (const ColumnRead& read : std::as_const(reads)) {
        for (PersonHistoryColumn* column : std::as_const(m_columns)) {
            if (column->person_id() == read.person)
                column->show_read(read.name, read.read);
        }
    }
    // The adherence panels read far more than the lists do: they follow once
    // the lists' frame is on screen (two frames later), and only when their
    // window or the store moved.
    if (!m_panels_due) {
        // Several refreshes in a row share one timer. It reads the window and the visible columns
        // when it fires, so it works from the latest state.
        m_panels_due = true;
        QTimer::singleShot(PANELS_AFTER_MS, this, &HistoryWidget::show_adherence);
    }
}

void HistoryWidget::show_adherence() {
    m_panels_due = false;
    // The days are worked out afresh from the choices, with the last day no later than today.
    const auto [first, last] = window_days();
    QVariantList shown;
    QList<QPointer<PersonHistoryColumn>> columns;
    for (PersonHistoryColumn* column : std::as_const(m_columns)) {
        // Asks whether the column is hidden within this page, not whether it is on screen, so a
        // page that is itself hidden still counts its columns.
        if (column->isVisibleTo(this)) {
            shown << column->person_id();
            columns << column;
        }
    }
    try {
        if (m_panel_memo.unmoved({first, last, shown}))
            return;
    } catch (const std::exception&) {
        return; // the panels keep their numbers; the next refresh tries again
    }
    // One panel a turn of the event loop: each counts years of one person's
    // doses, and all of them at once would hold the window for a while.
    m_panel_queue = columns;
    m_panel_window = {first, last};
    // The new number retires the steps of an earlier run. If run 1 still has a step waiting when
    // run 2 starts, that step finds 2 instead of 1 and stops; otherwise both chains would take
    // panels from the same queue.
    show_next_panel(++m_panel_generation);
}

void HistoryWidget::show_next_panel(int generation) {
    if (generation != m_panel_generation)
        return; // a later refresh started over
    if (m_panel_queue.isEmpty()) {
        // Noted only when the queue has run empty, so a run cut short by a newer one is not
        // remembered as shown.
        m_panel_memo.remember();
        return;
    }
    // Each panel reads and says a failure itself.
    if (const QPointer<PersonHistoryColumn> column = m_panel_queue.takeFirst())
        column->adherence()->show_for(column->person_id(), m_panel_window.first, m_panel_window.second);
    // The next step is queued even if the column was deleted meanwhile; a null pointer only skips
    // that panel.
    QTimer::singleShot(0, this, [this, generation] { show_next_panel(generation); });
}

// The window as the report names it: a fixed window's label, or the range's days.
QString HistoryWidget::window_label() const {
    const Choices& now = choices();
    for (const rules::FilterOption& option : rules::FILTER_OPTIONS) {
        if (option.mode == now.mode)
            return option.label;
    }
    // Reached when no fixed option has the current mode, as with a range of the user's own.
    return QStringLiteral("%1 – %2").arg(formats::pretty_date(now.first), formats::pretty_date(now.last));
}

std::pair<QDate, QDate> HistoryWidget::window_days() const {
    // Without a lower limit the text is empty and the first day comes out invalid, meaning from
    // the start.
    const db::HistoryFilter filter = current_filter();
    const QDate first = QDate::fromString(filter.first_date, Qt::ISODate);
    const QDate last = filter.last_date.isEmpty() ? tvx::today() : QDate::fromString(filter.last_date, Qt::ISODate);
    // A range may end in the future, but adherence is counted up to today at most: on 10 March, a
    // range of 1 to 20 March gives 1 to 10 March here, while the lists' filter keeps the 20th.
    return {first, std::min(last, tvx::today())};
}

} // namespace ui
