/*
 * Runs the metrics page: a form for new entries above one panel per person, side by side. A
 * refresh reads people, entries and settings, compares them with the copies kept from the last
 * time, and rebuilds the people and their panels only when the list of people differs. Saving
 * checks the form, writes, clears part of it and refreshes. The goal field is filled from the kept
 * settings and not from the database, so those must be up to date before the field is set.
 */
#include "ui/tools/metrics_widget.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "formats/numbers.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/prompts.h"
#include "ui/tools/metrics_panel.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace ui {

namespace {

// The selectors go by object names set in this page and in the panel and tile constructors. The
// entry form shares its frame style with the tiles by using the same name.
const QString METRICS_STYLE = themed(R"(
QFrame#MetricCard { background-color: {panel}; border: 1px solid {border}; border-radius: 16px; }
QFrame#PersonMetricPanel { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame#ChartCard { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame#MetricCard QLabel, QFrame#PersonMetricPanel QLabel { background: transparent; }
QScrollArea#MetricsScroll, QWidget#MetricsContent { background: transparent; }
QTableWidget {
    background-color: {dialog}; color: {text_soft}; border: 1px solid {border}; border-radius: 12px; gridline-color: {border};
}
QHeaderView::section { background-color: {control}; color: {text_soft}; border: 1px solid {border_raised}; padding: 6px; }
)") +
                              form_field_style({QStringLiteral("QLineEdit"), QStringLiteral("QTextEdit"),
                                                QStringLiteral("QDateEdit"), QStringLiteral("QComboBox")}) +
                              dialog_button_style();

// A muted caption over its field, for the form's equal columns.
QVBoxLayout* captioned(const QString& caption, QWidget* field, QWidget* parent) {
    // The layout has no parent yet; the caller has to add it to a row, which takes it over.
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    column->addWidget(text_label(caption, QStringLiteral("MutedText"), parent, false));
    column->addWidget(field);
    field->setAccessibleName(caption);
    return column;
}

// The typed number, or nothing for text that is no finite number.
std::optional<double> typed_number(const QLineEdit* field) {
    bool ok = false;
    const double value = field->text().trimmed().toDouble(&ok);
    // The conversion also accepts "nan" and "inf", and NaN would slip through range checks such as
    // "not above 0". Blank text ends here too, so callers with an optional field test for blank
    // themselves.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

MetricsWidget::MetricsWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(METRICS_STYLE);
    auto* root = page_layout(this);
    root->addWidget(text_label(QStringLiteral("📊 Metrics"), QStringLiteral("AppTitle"), this, false));
    root->addWidget(text_label(
        QStringLiteral("Track weight, body fat percentage, and progress toward each person's goal side by side."),
        QStringLiteral("Subtitle"), this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("MetricsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the view, so the panels share the room there is.
    m_scroll->setWidgetResizable(true);
    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("MetricsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* entry = card(QStringLiteral("MetricCard"), content);
    auto* form = new QVBoxLayout(entry);
    form->setContentsMargins(14, 12, 14, 12);
    form->setSpacing(8);
    form->addWidget(text_label(QStringLiteral("➕ Add / Update Metric Entry"), QStringLiteral("SectionTitle"), entry));

    m_person = new NoWheelComboBox(entry);
    m_person->setObjectName(QStringLiteral("PersonCombo"));
    m_date = date_field(entry, QStringLiteral("EntryDateEdit"), tvx::today());
    auto* first = new QHBoxLayout();
    first->addLayout(captioned(QStringLiteral("Person"), m_person, entry), 1);
    first->addLayout(captioned(QStringLiteral("Date"), m_date, entry), 1);
    form->addLayout(first);

    m_goal = line_field(QStringLiteral("GoalEdit"), QStringLiteral("Goal"), entry);
    m_weight = line_field(QStringLiteral("WeightEdit"), QStringLiteral("Weight"), entry);
    m_body_fat = line_field(QStringLiteral("BodyFatEdit"), QStringLiteral("Body fat %"), entry);
    auto* second = new QHBoxLayout();
    second->addLayout(captioned(QStringLiteral("Goal weight"), m_goal, entry), 1);
    second->addLayout(captioned(QStringLiteral("Weight (lbs)"), m_weight, entry), 1);
    second->addLayout(captioned(QStringLiteral("Body fat %"), m_body_fat, entry), 1);
    form->addLayout(second);

    m_notes = notes_field(entry, QStringLiteral("NotesEdit"), 42);
    m_notes->setFixedHeight(42);
    auto* save = new QPushButton(QStringLiteral("💾 Save Metrics"), entry);
    save->setObjectName(QStringLiteral("SaveMetricsButton"));
    save->setMinimumHeight(42);
    auto* third = new QHBoxLayout();
    third->addLayout(captioned(QStringLiteral("Notes"), m_notes, entry), 1);
    third->addWidget(save, 0, Qt::AlignBottom);
    form->addLayout(third);
    column->addWidget(entry);

    // Stays empty until the people are read. The stretch after it keeps the form and the panels at
    // the top when they are short.
    m_panel_row = new QHBoxLayout();
    m_panel_row->setSpacing(14);
    column->addLayout(m_panel_row);
    column->addStretch(1);
    m_scroll->setWidget(content);
    root->addWidget(m_scroll, 1);

    connect(m_person, &QComboBox::currentIndexChanged, this, &MetricsWidget::person_changed);
    connect(save, &QPushButton::clicked, this, &MetricsWidget::save_metrics);
    // Comes last because it uses the combo box, the scroll area and the panel row made above.
    refresh();
}

std::optional<qint64> MetricsWidget::current_person_id() const {
    return m_person->currentIndex() < 0 ? std::nullopt : db::optional_id(m_person->currentData());
}

QString MetricsWidget::current_person_name() const {
    return m_person->currentIndex() < 0 ? QStringLiteral("Person") : m_person->currentText();
}

// Replaces whatever is in the goal field with the chosen person's stored goal, or empties it when
// there is none. It runs on a change of person and is also called directly after a refresh or a
// save.
void MetricsWidget::person_changed() {
    const std::optional<qint64> person = current_person_id();
    double goal = 0.0;
    if (person)
        goal = db::goal_weight_from(m_settings, 0.0, person);
    m_goal->setText(goal > 0.0 ? formats::fmt_num(goal) : QString());
}

void MetricsWidget::rebuild_people(const db::Records& people) {
    // The chosen person stays chosen while they exist.
    const std::optional<qint64> chosen = current_person_id();
    {
        // Clearing and refilling would announce passing selections, each of which would overwrite
        // the goal field. The caller sets that field once, when the list is complete.
        const QSignalBlocker quiet(m_person);
        m_person->clear();
        for (const db::Record& person : people)
            m_person->addItem(person.value(QStringLiteral("name")).toString(), person.value(QStringLiteral("id")));
        // Looked up by id, so the choice survives a new name or a new order. If the person is gone
        // the first one is chosen, and with no people nothing is.
        const int index = chosen ? m_person->findData(qlonglong(*chosen)) : -1;
        m_person->setCurrentIndex(index >= 0 ? index : (people.isEmpty() ? -1 : 0));
    }
    clear_layout(m_panel_row);
    // The list holds plain pointers to the panels just cleared from the row, so it has to be
    // emptied along with it.
    m_panels.clear();
    for (const db::Record& person : people) {
        auto* panel = new PersonMetricsPanel(person, m_scroll->widget());
        m_panels.append(panel);
        m_panel_row->addWidget(panel, 1);
    }
    // Recorded once the panels match, since the next refresh compares against this list to decide
    // whether they need rebuilding.
    m_people = people;
}

void MetricsWidget::refresh() {
    // When the refresh is put off, nothing is read now; the callback passed in starts it again
    // from the top.
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    // The panels keep what they last showed.
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void MetricsWidget::read_and_show() {
    if (m_memo.unmoved())
        return;
    // All three reads come before any member changes, so one that throws leaves the page and the
    // kept copies as they were.
    const db::Records people = db::get_people();
    const db::Records entries = db::get_all_metric_entries(365);
    const db::Record settings = db::get_metric_settings();
    // The flag marks the first run. Without it an empty database would equal the empty members and
    // the page would skip its first set-up.
    if (m_has_data && people == m_people && entries == m_entries && settings == m_settings)
        return;
    // Created before the panels change and kept until the function ends, so it spans the whole
    // rebuild.
    const ScrollKeeper keep(m_scroll);
    // Both comparisons must be made before the new values are stored, or the settings would be
    // compared with themselves and goal changes missed.
    const bool people_changed = !m_has_data || people != m_people;
    const bool goals_changed = !m_has_data || settings != m_settings;
    m_entries = entries;
    m_settings = settings;
    m_has_data = true;
    if (people_changed)
        rebuild_people(people);

    // Appending keeps the order of the full list within each person, and the panels depend on
    // getting it newest first.
    QHash<qint64, db::Records> by_person;
    for (const db::Record& entry : std::as_const(entries))
        by_person[entry.value(QStringLiteral("person_id")).toLongLong()].append(entry);
    for (PersonMetricsPanel* panel : std::as_const(m_panels))
        panel->show_entries(by_person.value(panel->person_id()),
                            db::goal_weight_from(settings, 0.0, panel->person_id()));
    // New entries alone do not touch the goal field, so a goal being typed survives such a
    // refresh.
    if (people_changed || goals_changed)
        person_changed();
}

// Checks every field before anything is written and stops at the first problem, leaving the form
// as typed.
void MetricsWidget::save_metrics() {
    const std::optional<qint64> person = current_person_id();
    if (!person) {
        prompts::warning(this, QStringLiteral("Missing person"), QStringLiteral("Please choose a person."));
        return;
    }
    const std::optional<double> weight = typed_number(m_weight);
    if (!weight || *weight <= 0.0) {
        prompts::warning(this, QStringLiteral("Missing weight"), QStringLiteral("Please enter a weight."));
        return;
    }
    const bool has_body_fat = !m_body_fat->text().trimmed().isEmpty();
    const std::optional<double> body_fat = typed_number(m_body_fat);
    // Blank is allowed, but text that is no number is refused instead of being taken as blank. 0
    // is refused and 100 is accepted.
    if (has_body_fat && (!body_fat || *body_fat <= 0.0 || *body_fat > 100.0)) {
        prompts::warning(this, QStringLiteral("Check body fat"),
                         QStringLiteral("Body fat should be a percentage between 0 and 100."));
        return;
    }
    const bool has_goal = !m_goal->text().trimmed().isEmpty();
    const std::optional<double> goal = typed_number(m_goal);
    // Accepts 0, but the write below skips it: blank and 0 both leave the stored goal unchanged.
    if (has_goal && (!goal || *goal < 0.0)) {
        prompts::warning(this, QStringLiteral("Check goal weight"),
                         QStringLiteral("Please enter the goal weight as a number, or leave it blank."));
        return;
    }

    // Taken from the form together with the id, so the message names the person the entry was
    // written for.
    const QString name = current_person_name();
    // A blank body fat is stored as null and not as 0, so the table shows a dash for it. The date
    // goes in as year-month-day text.
    const db::Record data{
        {QStringLiteral("person_id"), qlonglong(*person)},
        {QStringLiteral("entry_date"), m_date->date().toString(Qt::ISODate)},
        {QStringLiteral("weight"), *weight},
        {QStringLiteral("body_fat"), has_body_fat ? QVariant(*body_fat) : db::null_value()},
        {QStringLiteral("notes"), m_notes->toPlainText().trimmed()},
    };
    // On failure the function ends here with the form still filled, so the user can try again
    // without retyping.
    if (!run_or_warn(this, QStringLiteral("Could not save metrics"), [&] {
            if (goal && *goal > 0.0)
                db::set_goal_weight(*goal, person);
            db::add_metric_entry(data);
        }))
        return;
    prompts::information(this, QStringLiteral("Saved"), QStringLiteral("Metrics saved for %1. 💜").arg(name));
    // Person and date stay as they are, ready for another entry.
    m_weight->clear();
    m_body_fat->clear();
    m_notes->clear();
    refresh();
    // The refresh sets the goal field only when people or settings changed. After a save with a
    // blank or 0 goal they may not have, so this puts the stored goal back, and it has to follow
    // the refresh to see the new settings.
    person_changed();
}

} // namespace ui
