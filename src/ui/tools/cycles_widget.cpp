/*
 * Shows the schedules as a grid with a column per person and a row per peptide, each cell stacking
 * the cards for that pair. A refresh reads the store, stops early when nothing differs from what
 * is shown, and otherwise renews the counters and headers and hands the cells to a staged build,
 * one step per cell. m_shape remembers which people and peptides the grid was laid out for, and
 * m_cells what each cell was built from, so unchanged cells are kept. Card buttons change the
 * store or open a dialog through the board, which then refreshes.
 */
#include "ui/tools/cycles_widget.h"

#include "ui/common/flow_row.h"
#include "clock.h"

#include "database/database.h"
#include "formats/dates.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "formats/times.h"
#include "rules/schedule_texts.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/summary_card.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_grid.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/prompts.h"
#include "ui/tools/calendar_export_dialog.h"
#include "ui/tools/schedule_dialog.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace ui {

namespace {

const QString CYCLES_STYLE = card_screen_style(QStringLiteral("CycleCard")) + QStringLiteral(R"(
QScrollArea#ScheduleScroll, QWidget#ScheduleGrid { background: transparent; }
QFrame#CycleCard QPushButton { padding: 6px 6px; font-size: 12px; }
)");

const QString SEPARATOR = QStringLiteral("   •   ");

// A missing key gives an empty string, so callers test for empty and need no separate check for
// the key.
QString text_of(const db::Record& row, const char* key) {
    return row.value(QLatin1String(key)).toString();
}

// The cast cuts off any fraction: 2.9 weeks would be shown as 2.
qint64 whole(const QVariant& value) {
    return static_cast<qint64>(formats::safe_float(value));
}

QFrame* blank_card() {
    auto* frame = card(QStringLiteral("CycleCard"));
    // Fills a cell that has no schedules. It goes by the same CycleCard name as a real card, so
    // this property is what tells the two apart.
    frame->setProperty("blank", true);
    frame->setMinimumHeight(120);
    auto* layout = new QVBoxLayout(frame);
    auto* dash = text_label(QStringLiteral("—"), QStringLiteral("MutedText"), frame, false);
    dash->setAlignment(Qt::AlignCenter);
    layout->addWidget(dash);
    return frame;
}

QFrame* column_header(const QString& person, int count) {
    auto* frame = card(QStringLiteral("SummaryCard"));
    frame->setProperty("person", person);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* name = text_label(QStringLiteral("👤 ") + person, QStringLiteral("SectionTitle"), frame);
    name->setAlignment(Qt::AlignCenter);
    // A person without schedules gets "0 schedules", because the caller's lookup gives 0 for a
    // name it does not know.
    auto* number = text_label(count == 1 ? QStringLiteral("1 schedule") : QStringLiteral("%1 schedules").arg(count),
                              QStringLiteral("MutedText"), frame);
    number->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    layout->addWidget(number);
    return frame;
}

// Serves as the row key, so schedules without a peptide name share one "Unknown" row instead of
// getting a row with an empty name.
QString peptide_of(const db::Record& schedule) {
    const QString name = text_of(schedule, "peptide_name");
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

} // namespace

// --- CycleCard --------------------------------------------------------------

CycleCard::CycleCard(const db::Record& schedule, const db::Records& titration_steps, CyclesWidget* board,
                     QWidget* parent)
    : QFrame(parent), m_schedule(schedule), m_board(board) {
    // Builds the labels from the record and steps passed in, without reading the store. The card
    // is therefore a snapshot, and a change shows up when the board builds a new one.
    auto* layout = card_layout(this, QStringLiteral("CycleCard"), 260, 9);

    const bool active = whole(schedule.value(QStringLiteral("is_active"))) != 0;
    const QString peptide = text_of(schedule, "peptide_name");
    layout->addWidget(text_label(QStringLiteral("%1 %2 %3 • %4")
                                     .arg(active ? QStringLiteral("🟢") : QStringLiteral("⚪"),
                                          formats::get_icon(text_of(schedule, "category")),
                                          text_of(schedule, "person_name"), peptide),
                                 QStringLiteral("SectionTitle"), this));

    QString dose_line =
        QStringLiteral("Current dose: ") +
        formats::amount_text(schedule.value(QStringLiteral("dose_amount")), text_of(schedule, "dose_unit")) +
        SEPARATOR +
        rules::format_schedule_days(schedule.value(QStringLiteral("schedule_days")),
                                    schedule.value(QStringLiteral("frequency_days")));
    const QString dose_time = text_of(schedule, "dose_time");
    // Blank text counts as no time, and the part is left out together with its separator. Without
    // time and fasting the line ends after the days.
    if (!dose_time.trimmed().isEmpty())
        dose_line += SEPARATOR + QStringLiteral("Time: ") + formats::written_time_text(dose_time);
    if (whole(schedule.value(QStringLiteral("fasting_required"))) != 0)
        dose_line += SEPARATOR + QStringLiteral("Fasting");
    layout->addWidget(text_label(dose_line, QStringLiteral("CardTitle"), this));

    layout->addWidget(text_label(
        QStringLiteral("Next dose: ") + formats::pretty_date(schedule.value(QStringLiteral("next_dose_date"))) +
            QLatin1Char('\n') + QStringLiteral("Schedule start: ") +
            formats::pretty_date(schedule.value(QStringLiteral("cycle_start_date"))) + SEPARATOR +
            QStringLiteral("On: %1 wk").arg(whole(schedule.value(QStringLiteral("cycle_on_weeks")))) + SEPARATOR +
            QStringLiteral("Washout: %1 wk").arg(whole(schedule.value(QStringLiteral("washout_weeks")))),
        QStringLiteral("MutedText"), this));

    QString vial_text;
    if (!db::optional_id(schedule.value(QStringLiteral("fridge_vial_id")))) {
        vial_text = QStringLiteral("Linked vial: None");
    } else {
        QString vial_label = text_of(schedule, "vial_label").trimmed();
        if (vial_label.isEmpty())
            vial_label = QStringLiteral("Active refrigerator vial");
        // Both liquids go into one figure: 2 ml and 0.5 ml are shown as 2.5 ml.
        const double liquid = formats::safe_float(schedule.value(QStringLiteral("vial_bac_ml"))) +
                              formats::safe_float(schedule.value(QStringLiteral("vial_acetic_ml")));
        // The amount columns are named _mg, but the unit to print is looked up for each vial. The
        // board's unit table has to be filled before any card is made.
        const QString unit = board->vial_stock_unit(schedule.value(QStringLiteral("fridge_vial_id")).toLongLong());
        vial_text =
            QStringLiteral("🧊 ") + vial_label + QLatin1Char('\n') + QStringLiteral("Remaining: ") +
            formats::amount_text(schedule.value(QStringLiteral("vial_remaining_mg")), unit) + QStringLiteral(" / ") +
            formats::amount_text(schedule.value(QStringLiteral("vial_original_strength_mg")), unit) + SEPARATOR +
            QStringLiteral("Liquid: ") + formats::amount_text(liquid, QStringLiteral("ml")) + SEPARATOR +
            QStringLiteral("Discard: ") + formats::pretty_date(schedule.value(QStringLiteral("vial_discard_date")));
    }
    layout->addWidget(text_label(vial_text, QStringLiteral("MutedText"), this));

    QString titration_text = QStringLiteral("📈 No titration steps yet");
    if (!titration_steps.isEmpty()) {
        // This is the first record in the list as it was handed over; nothing here sorts the
        // steps, so the text depends on the order of the database read.
        const db::Record& first = titration_steps.first();
        titration_text = QStringLiteral("📈 Titration steps: %1").arg(titration_steps.size()) + SEPARATOR +
                         QStringLiteral("First: ") +
                         rules::format_week_range(first.value(QStringLiteral("weeks_from_start")),
                                                  first.value(QStringLiteral("week_end"))) +
                         QStringLiteral(" = ") +
                         formats::amount_text(first.value(QStringLiteral("dose_amount")), text_of(first, "dose_unit"));
    }
    layout->addWidget(text_label(titration_text, QStringLiteral("MutedText"), this));
    layout->addStretch(1);

    // Only the first button changes with the state: a running schedule offers Pause, a paused one
    // Activate.
    auto* buttons = new FlowRow(6);
    auto* toggle = card_button(active ? QStringLiteral("Pause") : QStringLiteral("Activate"),
                               QStringLiteral("ToggleActiveButton"), this);
    auto* copy = card_button(QStringLiteral("📋 Duplicate"), QStringLiteral("DuplicateButton"), this);
    auto* change = card_button(QStringLiteral("✏️ Edit"), QStringLiteral("EditButton"), this);
    auto* drop = card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("DeleteButton"), this);
    connect(toggle, &QPushButton::clicked, this, &CycleCard::toggle_active);
    connect(copy, &QPushButton::clicked, this, &CycleCard::duplicate);
    connect(change, &QPushButton::clicked, this, &CycleCard::edit);
    connect(drop, &QPushButton::clicked, this, &CycleCard::remove);
    buttons->addWidget(toggle);
    buttons->addWidget(copy);
    buttons->addWidget(change);
    buttons->addWidget(drop);
    layout->addLayout(buttons);
}

void CycleCard::toggle_active() {
    const std::optional<qint64> id = db::optional_id(m_schedule.value(QStringLiteral("id")));
    if (!id)
        return;
    // The new state is the opposite of what the card shows, not of what the store holds at this
    // moment, so the click does what the button said.
    const bool active = whole(m_schedule.value(QStringLiteral("is_active"))) != 0;
    if (!run_or_warn(this, QStringLiteral("Could not update schedule"), [&] { db::set_schedule_active(*id, !active); }))
        return;
    // The refresh may take this very card out of the grid, so it has to stay the last thing the
    // slot does. The same holds for remove().
    m_board->refresh();
}

void CycleCard::duplicate() {
    // The same dialog serves both buttons; the flag makes it a duplicate here and an edit in
    // edit(). The board opens it, so the dialog does not hang on a card that a refresh may
    // replace.
    m_board->open_schedule_dialog(m_schedule, true);
}

void CycleCard::edit() {
    m_board->open_schedule_dialog(m_schedule, false);
}

// The id is checked before the question, so nobody is asked to confirm a deletion that could not
// be carried out.
void CycleCard::remove() {
    const std::optional<qint64> id = db::optional_id(m_schedule.value(QStringLiteral("id")));
    if (!id)
        return;
    if (!prompts::question(this, QStringLiteral("Delete schedule?"),
                           QStringLiteral("Delete this %1 schedule?").arg(text_of(m_schedule, "peptide_name"))))
        return;
    if (!run_or_warn(this, QStringLiteral("Could not delete schedule"), [&] { db::delete_schedule(*id); }))
        return;
    m_board->refresh();
}

// --- CyclesWidget -----------------------------------------------------------

CyclesWidget::CyclesWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CyclesWidget"));
    setStyleSheet(CYCLES_STYLE);
    auto* page = page_layout(this);

    const PageHeader header = page_header(this, QStringLiteral("📅 Schedule"),
                                          QStringLiteral("Track dose schedules, link them to active refrigerator "
                                                         "vials, and manage cycling and titration."),
                                          QStringLiteral("➕ Add Schedule"), QStringLiteral("AddScheduleButton"));
    // The lambda drops the bool that clicked sends and calls with the default arguments, which
    // opens the dialog for a new schedule.
    connect(header.button, &QPushButton::clicked, this, [this] { open_schedule_dialog(); });
    // Beside the main button, in the header's own row.
    auto* calendar = new QPushButton(QStringLiteral("📅 Export to Calendar…"), this);
    calendar->setObjectName(QStringLiteral("ExportCalendarButton"));
    calendar->setMinimumHeight(42);
    connect(calendar, &QPushButton::clicked, this, [this] {
        run_held([this] {
            // The board has to be the parent: the dialog searches its parent's window for the
            // CalendarSync whose last failure it shows.
            CalendarExportDialog dialog(this);
            return dialog.exec() == QDialog::Accepted;
        });
    });
    header.row->insertWidget(1, calendar, 0, Qt::AlignTop);
    page->addLayout(header.row);

    m_counters = new QHBoxLayout;
    m_counters->setSpacing(12);
    page->addLayout(m_counters);

    const CardGrid grid = card_grid(this, 0, QStringLiteral("ScheduleScroll"), QStringLiteral("ScheduleGrid"));
    m_grid = grid.grid;
    page->addWidget(grid.scroll, 1);

    // Last, because it fills m_counters and m_grid, which have to exist by then.
    refresh();
}

// Building the dialog can throw, so that part runs inside run_or_warn. The pointer lives outside
// the lambda because the dialog is still needed for exec() afterwards. A cancelled dialog causes
// no refresh.
void CyclesWidget::open_schedule_dialog(const db::Record& schedule, bool duplicate) {
    std::unique_ptr<ScheduleDialog> dialog;
    if (!run_or_warn(this, QStringLiteral("Could not open schedule"),
                     [&] { dialog = std::make_unique<ScheduleDialog>(this, schedule, duplicate); }))
        return;
    if (dialog->exec() == QDialog::Accepted)
        refresh();
}

// The three go together. An entry left in m_cells would point to a widget that is gone, and a
// shape left behind would let the next refresh take the empty grid for a laid-out one.
void CyclesWidget::forget_grid() {
    reset_grid(m_grid, true);
    m_shape.reset();
    m_cells.clear();
}

void CyclesWidget::refresh() {
    // True means the refresh was put off; the lambda is there so that it can be run later from the
    // start.
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void CyclesWidget::read_and_show() {
    // Nothing moved in the store since the cards were read: nothing to do.
    if (m_memo.unmoved())
        return;
    const db::Records schedules = db::get_schedules(true);
    const db::Records people = db::get_people();
    const db::Records vials = db::get_fridge_vials();
    // Every schedule's titration steps in one read.
    const QHash<qint64, db::Records> steps = db::get_titration_steps_by_schedule();
    // A QHash has no fixed order, so the steps are put in the order of the schedules. This gives a
    // list that can be compared with the one shown; a schedule without steps adds nothing.
    db::Records all_steps;
    for (const db::Record& schedule : std::as_const(schedules))
        all_steps.append(steps.value(schedule.value(QStringLiteral("id")).toLongLong()));
    // Compares everything the cards are drawn from. Data that a card starts to use has to be added
    // to this list, or a change in it would not reach the screen.
    if (same_as_shown(m_shown, QList<db::Records>{schedules, people, vials, all_steps}))
        return;
    // Has to come before any cell is built: build_cell and the CycleCard constructor both look up
    // their vial units in this table.
    m_vial_units = vial_stock_units(vials);
    const ScrollKeeper keep(m_grid->parentWidget());

    // The counters are made again before the empty cases are handled, so a board without schedules
    // still shows three zeros.
    clear_layout(m_counters);

    int active = 0;
    int linked = 0;
    for (const db::Record& schedule : std::as_const(schedules)) {
        if (whole(schedule.value(QStringLiteral("is_active"))) != 0)
            ++active;
        // Either link is enough, and a schedule with both still counts once.
        if (db::optional_id(schedule.value(QStringLiteral("fridge_vial_id"))) ||
            db::optional_id(schedule.value(QStringLiteral("room_temp_item_id"))))
            ++linked;
    }
    m_counters->addWidget(new SummaryCard(QStringLiteral("Active"), active, this));
    m_counters->addWidget(new SummaryCard(QStringLiteral("Total Schedules"), schedules.size(), this));
    m_counters->addWidget(new SummaryCard(QStringLiteral("Linked Vials"), linked, this));
    m_counters->addStretch(1);

    auto message = [this](const QString& text) {
        // Forgetting the grid first removes the old cards and makes the next refresh with
        // schedules lay out everything anew.
        forget_grid();
        show_grid_message(m_grid, text, 1);
        m_grid->setColumnStretch(0, 1);
    };
    if (schedules.isEmpty()) {
        message(QStringLiteral("No schedules yet. Click ➕ Add Schedule to enter your first schedule."));
        return;
    }

    QStringList columns;
    // Everyone in the people list gets a column, even without schedules. Names found only on
    // schedules follow: people A and B and a schedule for C give the columns A, B, C.
    for (const db::Record& person : std::as_const(people))
        columns.append(text_of(person, "name"));
    for (const db::Record& schedule : std::as_const(schedules)) {
        const QString name = text_of(schedule, "person_name");
        if (!name.isEmpty() && !columns.contains(name))
            columns.append(name);
    }
    // Reached when there are schedules but no people, and none of the schedules carries a name.
    if (columns.isEmpty()) {
        message(QStringLiteral("No profiles set up yet. Add a person in Settings, then add a schedule."));
        return;
    }

    // person -> peptide -> schedules
    QHash<QString, QHash<QString, db::Records>> groups;
    QHash<QString, int> per_person;
    QSet<QString> peptide_set;
    for (const db::Record& schedule : std::as_const(schedules)) {
        const QString person = text_of(schedule, "person_name");
        // Other names were added to the columns above, so only a schedule without a person name
        // can be left out here. The counters have already included it.
        if (!columns.contains(person))
            continue;
        const QString peptide = peptide_of(schedule);
        groups[person][peptide].append(schedule);
        ++per_person[person];
        peptide_set.insert(peptide);
    }
    for (auto& by_peptide : groups) {
        for (db::Records& stack : by_peptide) {
            // Within a cell the order is time, then next date, then id. Times are compared as
            // text, so "08:00" comes before "20:00" and an empty time comes first. The id settles
            // what is left, which keeps equal data in equal order from one refresh to the next.
            std::stable_sort(stack.begin(), stack.end(), [](const db::Record& a, const db::Record& b) {
                const QString time_a = text_of(a, "dose_time");
                const QString time_b = text_of(b, "dose_time");
                if (time_a != time_b)
                    return time_a < time_b;
                const QString date_a = text_of(a, "next_dose_date");
                const QString date_b = text_of(b, "next_dose_date");
                if (date_a != date_b)
                    return date_a < date_b;
                return a.value(QStringLiteral("id")).toLongLong() < b.value(QStringLiteral("id")).toLongLong();
            });
        }
    }
    QStringList peptides(peptide_set.begin(), peptide_set.end());
    // The set has no order of its own. Names that differ only in case are separate rows, and the
    // second comparison places them, "ABC" before "abc". Without it their order could change
    // between refreshes and make the shape look different.
    std::sort(peptides.begin(), peptides.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });

    // The same people and compounds on the same day: only the cells whose
    // cards would differ are built again.
    const GridShape shape{columns, peptides, tvx::today_iso()};
    // Cells are remembered by row and column alone, and two blank cells have equal input. After a
    // shift of people or peptides, a blank cell could otherwise be reused under the wrong person
    // or peptide.
    if (!m_shape || !(*m_shape == shape)) {
        forget_grid();
        m_shape = shape;
    }
    for (int column = 0; column < columns.size(); ++column) {
        // Headers are replaced even when the shape is the same, since a person's count may have
        // changed. The old one leaves the layout and is hidden at once, because deleteLater
        // removes it only when control is back in the event loop.
        if (QLayoutItem* old = m_grid->itemAtPosition(0, column); old && old->widget()) {
            QWidget* header = old->widget();
            m_grid->removeWidget(header);
            header->hide();
            header->deleteLater();
        }
        m_grid->addWidget(column_header(columns[column], per_person.value(columns[column])), 0, column);
        m_grid->setColumnStretch(column, 1);
    }
    // One step per compound row, built a screenful at a time.
    const auto plan = std::make_shared<const RowPlan>(RowPlan{columns, peptides, groups, steps});
    QList<StagedBuild::Step> rows;
    // Five peptides and three people give 15 steps.
    rows.reserve(peptides.size() * columns.size());
    auto growth = std::make_shared<RowGrowth>(m_grid->verticalSpacing());
    for (int row = 0; row < peptides.size(); ++row)
        for (int column = 0; column < columns.size(); ++column) {
            // A cell a step.
            rows.append([this, plan, row, column, growth] {
                // Cells are added row by row from left to right, and column 0 tells growth that a
                // new row begins. Changing the order of the two loops would break that.
                return growth->add(column == 0, built_height(build_cell(*plan, row, column)));
            });
        }
    // Row 0 holds the headers and the peptides fill rows 1 to n, so row n + 1 is empty and takes
    // the spare height. With four peptides that is row 5.
    m_grid->setRowStretch(peptides.size() + 1, 1);
    run_staged(m_grid, std::move(rows));
}

// Gives back the widget already in the grid when its input is unchanged; otherwise it builds the
// cell, places it and remembers what it was built from.
QWidget* CyclesWidget::build_cell(const RowPlan& plan, int row, int column) {
    const QStringList& columns = plan.columns;
    const QStringList& peptides = plan.peptides;
    const auto& groups = plan.groups;
    const auto& steps = plan.steps;
    // value() gives an empty list for a person or peptide without schedules, which leads to the
    // blank card further down.
    const db::Records cards = groups.value(columns[column]).value(peptides[row]);
    QList<CardInput> input;
    for (const db::Record& schedule : cards) {
        const qint64 id = schedule.value(QStringLiteral("id")).toLongLong();
        // The vial's unit is compared too, because it comes from the vial list and not from the
        // schedule: a new unit alone has to rebuild the card.
        input.append({schedule, steps.value(id),
                      vial_stock_unit(schedule.value(QStringLiteral("fridge_vial_id")).toLongLong())});
    }
    // Creates an empty entry on the first visit. The reference is used until the end of the
    // function, so nothing in between may add to or clear m_cells.
    Cell& shown = m_cells[{row, column}];
    // The widget test is needed besides the comparison: a new entry has an empty card list, which
    // equals the input of a blank cell that has not been built yet.
    if (shown.widget && shown.cards == input)
        return shown.widget;
    if (shown.widget) {
        m_grid->removeWidget(shown.widget);
        shown.widget->hide();
        shown.widget->deleteLater();
    }
    auto* cell = new QWidget;
    cell->setProperty("peptide", peptides[row]);
    cell->setProperty("person", columns[column]);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    if (cards.isEmpty()) {
        stack->addWidget(blank_card());
    } else {
        for (const db::Record& schedule : cards) {
            const qint64 id = schedule.value(QStringLiteral("id")).toLongLong();
            // Adding the card to the stack puts it under the cell widget, so deleting the cell
            // later deletes its cards as well.
            stack->addWidget(new CycleCard(schedule, steps.value(id), this));
        }
    }
    // Cards keep their natural height when a neighbouring cell is taller.
    stack->addStretch(1);
    // The headers take row 0, so peptide 0 goes into grid row 1. The cell was made without a
    // parent, and adding it here gives it one.
    m_grid->addWidget(cell, row + 1, column);
    // Recorded last, once the cell is in the grid; the next refresh compares its own input with
    // this.
    shown = {std::move(input), cell};
    return cell;
}

} // namespace ui
