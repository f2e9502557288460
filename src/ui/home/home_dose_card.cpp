/*
 * Turns one board record into a card, choosing the taken, washout or due layout once, in the
 * constructor, from the record's status. Most text is handed to a shared set of painted lines that
 * the card draws itself, while controls such as the checkbox, buttons and bar are real child
 * widgets. A due card reads its injection sites first, then builds the vial section, whose syringe
 * row uses them, then the titration line. The stock figures and run-out state kept while building
 * are what show_stock later compares against, to decide between updating the card in place and
 * asking for a new one.
 */
#include "ui/home/home_dose_card.h"

#include "database/database.h"
#include "formats/dates.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "rules/run_out_forecast.h"
#include "ui/common/button_row.h"
#include "ui/common/elided_label.h"
#include "ui/common/remembering_box.h"
#include "ui/common/text_measure.h"
#include "ui/home/home_board.h"
#include "ui/home/home_parts.h"
#include "ui/home/home_syringe_ticker.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace ui {

using namespace home_parts;

// --- MiniInfo --------------------------------------------------------------------

MiniInfo::MiniInfo(const QString& label, const QString& value, QWidget* parent) : QFrame(parent), m_lines(this) {
    setObjectName(QStringLiteral("MiniInfo"));
    auto* layout = new RememberingVBox(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(3);
    const Qt::Alignment centre = Qt::AlignCenter;
    // The value goes into the layout before its label, which is what puts it on top.
    m_value = m_lines.add(layout, value, {QStringLiteral("CardTitle"), QString(), true, centre});
    m_label = m_lines.add(layout, label, {QStringLiteral("MutedText"), QString(), true, centre});
    // The two texts are painted rather than held by child labels, so the frame itself carries the
    // name a screen reader gets, such as "Remaining: 5 mg".
    setAccessibleName(label + QStringLiteral(": ") + value);
}

QString MiniInfo::value() const {
    return m_value->text();
}

QString MiniInfo::label() const {
    return m_label->text();
}

void MiniInfo::set_value(const QString& value) {
    // An unchanged value costs no new layout or repaint.
    if (m_value->text() == value)
        return;
    m_value->set_text(value);
    setAccessibleName(label() + QStringLiteral(": ") + value);
    // The text wraps, so a new value can need another height. The layout's cached sizes are
    // dropped first, then the parent layout is told to ask again, then the box is repainted.
    layout()->invalidate();
    updateGeometry();
    update();
}

void MiniInfo::paintEvent(QPaintEvent* event) {
    // The frame draws first so that its background and border lie under the text.
    QFrame::paintEvent(event);
    m_lines.paint_on_owner();
}

void MiniInfo::changeEvent(QEvent* event) {
    // The painted lines are not widgets and get no events of their own, so the owner passes its
    // change events on, such as a font or style change.
    m_lines.owner_changed(event);
    QFrame::changeEvent(event);
}

// --- DoseCard --------------------------------------------------------------------

DoseCard::DoseCard(const db::Record& item, HomeBoard* board, const QString& viewed_day, QWidget* parent)
    : QFrame(parent), m_item(item), m_board(board), m_lines(this), m_viewed_day(viewed_day) {
    // A status that is neither "taken" nor "washout", even an empty one, gets the full due card.
    const QString state = status();
    if (state == QStringLiteral("taken"))
        build_taken();
    else if (state == QStringLiteral("washout"))
        build_washout();
    else
        build_due();
    // Read only after the build, because the description is gathered from the lines the build has
    // added.
    setAccessibleDescription(m_lines.description());
}

// Adds a line that the card paints in paintEvent. The look and object name choose its style, and
// the stretch is its share of spare room in the given layout.
void DoseCard::add_line(QBoxLayout* layout, const QString& text, const QString& object_name, bool wrap,
                        const QString& look, int stretch) {
    m_lines.add(layout, text, {object_name, look, wrap}, stretch);
}

void DoseCard::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    m_lines.paint_on_owner();
}

void DoseCard::changeEvent(QEvent* event) {
    m_lines.owner_changed(event);
    QFrame::changeEvent(event);
}

QString DoseCard::status() const {
    return text_of(m_item, "home_status");
}

QString DoseCard::washout_status_text() const {
    return ui::washout_status_text(m_item, m_viewed_day);
}

QString DoseCard::frequency_text() const {
    return ui::frequency_text(m_item);
}

// Gives the dialogs something readable to call the dose when the record's name is missing or
// blank.
QString DoseCard::dose_name(const QString& fallback) const {
    const QString name = text_of(m_item, "peptide_name").trimmed();
    return name.isEmpty() ? fallback : name;
}

// Explains why nothing is due. The card has no buttons, so it offers no action on the schedule.
void DoseCard::build_washout() {
    setObjectName(QStringLiteral("DoseCardWashout"));
    auto* layout = new RememberingVBox(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    add_line(layout,
             formats::get_icon(text_of(m_item, "category")) + QStringLiteral(" ") + text_of(m_item, "peptide_name"),
             QStringLiteral("SectionTitle"));
    add_line(layout, QStringLiteral("🌙 In Washout Cycle"), QString(), true, QStringLiteral("washout-title"));

    QString note = QStringLiteral("Nothing is due for this peptide today because it's currently on a scheduled "
                                  "washout break, not because anything is wrong.");
    // When the cycle cannot be read there is no value, and the note simply leaves out when dosing
    // resumes. A value of 1 reads "tomorrow", while 5 reads as a count of days.
    if (const std::optional<int> days = washout_ends_in_days(m_item, m_viewed_day)) {
        if (*days == 1)
            note += QStringLiteral(" Dosing resumes tomorrow.");
        else
            note += QStringLiteral(" Dosing resumes in %1.").arg(formats::counted(*days, QStringLiteral("day")));
    }
    add_line(layout, note, QStringLiteral("MutedText"));
}

// Lays the taken dose out in one row: tick, summary, Undo. Time and site join the summary only
// when they are known, so no separator is left dangling.
void DoseCard::build_taken() {
    setObjectName(QStringLiteral("DoseCardTaken"));
    auto* layout = new RememberingHBox(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    // Not wrapped, so the tick keeps its natural width beside the summary.
    add_line(layout, QStringLiteral("✅"), QStringLiteral("CardTitle"), false);

    const QString sep = QStringLiteral("  •  ");
    QString summary = formats::get_icon(text_of(m_item, "category")) + QStringLiteral(" ") +
                      text_of(m_item, "peptide_name") + sep +
                      dose_text(m_item.value(QStringLiteral("dose_amount")), m_item.value(QStringLiteral("dose_unit")));
    const QString time = shown_time_text(m_item);
    if (!time.isEmpty())
        summary += sep + QStringLiteral("🕒 ") + time;
    const QString site = text_of(m_item, "injection_site_used").trimmed();
    if (!site.isEmpty())
        summary += sep + QStringLiteral("📍 ") + site;
    add_line(layout, summary, QStringLiteral("MutedText"));
    // Index 1 is the summary, the second item added. It takes the spare width and pushes Undo to
    // the right edge; adding an item before it would give the stretch to the wrong one.
    layout->setStretch(1, 1);

    auto* undo = new TextButton(QStringLiteral("↩ Undo"), this);
    undo->setObjectName(QStringLiteral("UndoButton"));
    undo->setFixedWidth(70);
    connect(undo, &QPushButton::clicked, this, &DoseCard::undo_taken);
    layout->addWidget(undo);
}

void DoseCard::read_injection_sites() {
    // The board read every active schedule once for this refresh; a card built
    // outside the board (or for a schedule the board did not see) falls back to
    // what the item itself carries.
    const db::Record* schedule =
        m_board ? m_board->schedule_record(m_item.value(QStringLiteral("id")).toLongLong()) : nullptr;
    // Bound by reference to avoid copying the record; the board's pointer is used only within this
    // call.
    const db::Record& source = schedule ? *schedule : m_item;
    // The test is for a missing field, not an empty one. A record that has the field but lists no
    // sites means "no site" and asks the store nothing. When the store is asked, only the current
    // site is learned, so m_sites stays empty and no rotation line appears.
    if (!source.contains(QStringLiteral("injection_sites"))) {
        try {
            m_current_site = db::get_current_injection_site(m_item.value(QStringLiteral("id")).toLongLong());
        } catch (const std::exception&) {
            // A failed read must not stop the card from being built; the site then shows as "Not
            // set".
            m_current_site.clear();
        }
        return;
    }
    // Blank parts are dropped, so "Left thigh, , Right thigh" gives two sites and the index counts
    // only real ones.
    for (const QString& part : text_of(source, "injection_sites").split(QLatin1Char(','))) {
        const QString site = part.trimmed();
        if (!site.isEmpty())
            m_sites.append(site);
    }
    if (!m_sites.isEmpty()) {
        // The stored index may lie outside the list, for example after sites were removed, so it
        // is wrapped. With three sites, 5 becomes 2. C++ keeps the sign of a remainder, so -1
        // stays -1 until the size is added, which also gives 2.
        qlonglong index = source.value(QStringLiteral("injection_site_index")).toLongLong();
        index %= m_sites.size();
        if (index < 0)
            index += m_sites.size();
        m_current_site = m_sites.at(static_cast<int>(index));
    }
}

// Builds the full card from top to bottom; the order of the calls is the order on screen, apart
// from reading the sites, which adds nothing visible.
void DoseCard::build_due() {
    setObjectName(QStringLiteral("DoseCard"));
    auto* layout = new RememberingVBox(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    add_line(top,
             formats::get_icon(text_of(m_item, "category")) + QStringLiteral(" ") + text_of(m_item, "peptide_name"),
             QStringLiteral("SectionTitle"), true, QString(), 1);
    m_check = new QCheckBox(QStringLiteral("Taken"), this);
    m_check->setObjectName(QStringLiteral("TakenCheck"));
    // toggled also fires when code changes the box, so the slot blocks signals when it has to take
    // the tick back.
    connect(m_check, &QCheckBox::toggled, this, &DoseCard::mark_taken_from_checkbox);
    top->addWidget(m_check, 0, Qt::AlignTop);
    layout->addLayout(top);

    QString dose_line = QStringLiteral("💉 ") + dose_text(m_item.value(QStringLiteral("dose_amount")),
                                                         m_item.value(QStringLiteral("dose_unit")));
    const QString time = shown_time_text(m_item);
    if (!time.isEmpty())
        dose_line += QStringLiteral("  •  🕒 ") + time;
    add_line(layout, dose_line, QStringLiteral("CardTitle"));
    add_line(layout, QStringLiteral("📅 Due: ") + formats::pretty_date(m_item.value(QStringLiteral("next_dose_date"))),
             QStringLiteral("MutedText"));

    // Empty unless the viewed day lies in an on period of a readable cycle, so schedules that do
    // not cycle get no line here.
    const QString countdown = washout_status_text();
    if (!countdown.isEmpty())
        add_line(layout, countdown, QStringLiteral("CardTitle"), true, QStringLiteral("washout-soon"));

    const QString notes = text_of(m_item, "notes").trimmed();
    if (!notes.isEmpty())
        add_line(layout, QStringLiteral("📝 ") + notes, QStringLiteral("MutedText"), true, QStringLiteral("note"));

    // Has to come before add_vial_section: the syringe row built there reads m_current_site and
    // m_sites, and would show "Not set" if they were still empty.
    read_injection_sites();

    // A missing or null value converts to 0 and counts as no fasting.
    if (m_item.value(QStringLiteral("fasting_required")).toLongLong() == 1)
        add_line(layout, QStringLiteral("🌙 Take while fasting"), QStringLiteral("CardTitle"), true,
                 QStringLiteral("fasting"));

    add_vial_section(layout);
    add_titration_section(layout);
    add_line(layout, frequency_text(), QStringLiteral("MutedText"));
    // Takes up the spare height, so the buttons stay at the bottom when the card is stretched
    // taller than its content.
    layout->addStretch(1);

    auto* actions = new ButtonRow;
    actions->setSpacing(8);
    auto* log = new TextButton(QStringLiteral("💉 Log Dose"), this);
    log->setObjectName(QStringLiteral("LogDoseButton"));
    auto* skip = new TextButton(QStringLiteral("⏭ Skip"), this);
    skip->setObjectName(QStringLiteral("SkipButton"));
    auto* remove = new TextButton(QStringLiteral("🗑 Delete"), this);
    remove->setObjectName(QStringLiteral("DeleteButton"));
    connect(log, &QPushButton::clicked, this, &DoseCard::log_dose);
    connect(skip, &QPushButton::clicked, this, &DoseCard::skip_dose);
    connect(remove, &QPushButton::clicked, this, &DoseCard::delete_schedule);
    actions->addWidget(log);
    actions->addWidget(skip);
    actions->addWidget(remove);
    layout->addLayout(actions);
}

// Reads what the vial section shows without touching the card, so show_stock can use it on a new
// record and compare. A linked fridge vial wins over a room temperature item. Blank amounts count
// as 0, and a strength of 0 is what marks the stock as untracked.
DoseCard::Stock DoseCard::stock_of(const db::Record& item) const {
    Stock stock;
    stock.icon = QStringLiteral("🧊");
    stock.unit = QStringLiteral("mg");
    if (!is_empty_value(item.value(QStringLiteral("fridge_vial_id")))) {
        stock.label = text_of(item, "vial_label").trimmed();
        if (stock.label.isEmpty())
            stock.label = text_of(item, "peptide_name") + QStringLiteral(" vial");
        stock.strength =
            formats::safe_float(item.value(QStringLiteral("original_strength_mg")), 0.0, formats::Blank::Zero);
        stock.remaining = formats::safe_float(item.value(QStringLiteral("remaining_mg")), 0.0, formats::Blank::Zero);
        // Only the board knows the vial's unit; without a board it stays "mg".
        if (m_board)
            stock.unit = m_board->vial_stock_unit(item.value(QStringLiteral("fridge_vial_id")).toLongLong());
    } else if (!is_empty_value(item.value(QStringLiteral("room_temp_item_id")))) {
        stock.icon = QStringLiteral("🌡️");
        stock.label = text_of(item, "room_temp_name").trimmed();
        if (stock.label.isEmpty())
            stock.label = QStringLiteral("Room temp item");
        stock.strength = formats::safe_float(item.value(QStringLiteral("room_temp_original_strength_mg")), 0.0,
                                             formats::Blank::Zero);
        stock.remaining =
            formats::safe_float(item.value(QStringLiteral("room_temp_remaining_mg")), 0.0, formats::Blank::Zero);
    } else {
        // Strength and remaining keep their 0 defaults, so this card takes the manual schedule
        // path.
        stock.label = QStringLiteral("Not linked to a vial or room temp item");
    }
    return stock;
}

// Fills the remaining box and the bar, for the first build and for later updates alike. Both
// widgets must exist, so it may be called only for a stock with a strength above 0.
void DoseCard::show_amounts(const Stock& stock) {
    const double percent = vial_percent_remaining(stock.remaining, stock.strength);
    m_remaining->set_value(formats::amount_text(stock.remaining, stock.unit));
    // The bar counts tenths of a percent: 5 mg left of 8 mg is 62.5, so 625. The text is worked
    // out separately: 6.346 of 10 is 63.46 and prints as 63, whereas going through 63.5 would give
    // 64.
    m_bar->setValue(static_cast<int>(percent * 10.0));
    // From the unrounded share: rounding the bar's tenth first would round twice.
    m_bar->setFormat(vial_percent_text(stock.strength > 0.0 ? stock.remaining / stock.strength * 100.0 : 0.0));
}

void DoseCard::add_vial_section(QVBoxLayout* layout) {
    // Kept as the baseline that show_stock compares a later record with.
    m_stock = stock_of(m_item);
    add_line(layout, m_stock.icon + QStringLiteral(" ") + m_stock.label, QStringLiteral("MutedText"));

    // Written as a negated comparison so that a NaN strength is also treated as untracked.
    // m_remaining, m_bar and m_lasts then stay null, and no syringe row is built either.
    if (!(m_stock.strength > 0.0)) {
        add_line(layout, QStringLiteral("Manual schedule — no vial remaining mg to track."),
                 QStringLiteral("MutedText"));
        return;
    }
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    // Created empty; show_amounts fills it below, so the amount is formatted in one place.
    m_remaining = new MiniInfo(QStringLiteral("Remaining"), QString(), this);
    boxes->addWidget(m_remaining);
    boxes->addWidget(
        new MiniInfo(QStringLiteral("Original"), formats::amount_text(m_stock.strength, m_stock.unit), this));
    layout->addLayout(boxes);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("VialBar"));
    // Set before the first value, since QProgressBar ignores a value outside its range and the
    // default range ends at 100.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(true);
    m_bar->setAlignment(Qt::AlignCenter);
    show_amounts(m_stock);
    layout->addWidget(m_bar);
    const std::optional<rules::RunOutForecast> forecast =
        m_board ? m_board->run_out_forecast(m_item) : std::optional<rules::RunOutForecast>();
    // A null label means there is no run-out line, and show_stock reads m_lasts in that sense.
    // Reading the forecast here relies on a label being made only when the forecast has a value.
    if ((m_lasts = ui::forecast_label(forecast, this))) {
        m_lasts_short = forecast->is_short();
        layout->addWidget(m_lasts);
    }

    add_syringe_ticker(layout, m_stock.strength);
}

// Makes all its checks before it changes a widget, so a false result leaves the card as it was. It
// compares only the status, the stock and the forecast; the caller must ensure that nothing else
// in the record differs.
bool DoseCard::show_stock(const db::Record& item) {
    // If either the card or the new record is not due, there is no stock to redraw: an equal
    // status just swaps the record, and a different one needs another layout.
    if (status() != QStringLiteral("due") || text_of(item, "home_status") != QStringLiteral("due")) {
        // Taken and washout cards show nothing of the stock.
        if (status() != text_of(item, "home_status"))
            return false;
        m_item = item;
        return true;
    }
    Stock stock = stock_of(item);
    // The new stock with the old amount put in equals the old stock only if nothing but the amount
    // changed. A vial going from 5 to 4.75 mg passes; a new label, unit, icon or strength does
    // not. A field added to Stock joins this check through its defaulted comparison.
    Stock same_but_amount = stock;
    same_but_amount.remaining = m_stock.remaining;
    if (!(same_but_amount == m_stock))
        return false;
    // An untracked stock has no amount widgets, so only the record is replaced.
    if (!(stock.strength > 0.0)) {
        m_item = item;
        return true;
    }
    const std::optional<rules::RunOutForecast> forecast =
        m_board ? m_board->run_out_forecast(item) : std::optional<rules::RunOutForecast>();
    // A run-out line that comes, goes or turns amber is a card built anew.
    if (bool(forecast) != bool(m_lasts) || (forecast && forecast->is_short() != m_lasts_short))
        return false;
    show_amounts(stock);
    // The label is touched only when its wording changes, which spares a new layout.
    if (forecast && m_lasts->text() != rules::forecast_text(*forecast))
        m_lasts->setText(rules::forecast_text(*forecast));
    // The new figures become the baseline for the next call.
    m_stock = stock;
    m_item = item;
    return true;
}

// Adds the units to draw, the injection site and the syringe. Each early return leaves out all
// three, so a dose whose units cannot be worked out shows no site either.
void DoseCard::add_syringe_ticker(QVBoxLayout* layout, double strength_mg) {
    const QString unit = text_of(m_item, "dose_unit").trimmed().toLower();
    // Only doses in mcg or mg are measured against the vial's strength in mg; the unit was
    // lowercased above, so "MCG" passes too.
    if (unit != QStringLiteral("mcg") && unit != QStringLiteral("mg"))
        return;
    const double dose = formats::safe_float(m_item.value(QStringLiteral("dose_amount")), 0.0, formats::Blank::Zero);
    // The two liquids add up, and a blank one counts as 0: 2 ml of one and nothing of the other
    // make 2 ml.
    const double liquid = formats::safe_float(m_item.value(QStringLiteral("bac_ml")), 0.0, formats::Blank::Zero) +
                          formats::safe_float(m_item.value(QStringLiteral("acetic_ml")), 0.0, formats::Blank::Zero);
    if (!(dose > 0.0) || !(liquid > 0.0))
        return;
    const double units = db::calculate_units(strength_mg, liquid, dose, unit);
    // Also stops a NaN result, which would fail a plain "units <= 0" test.
    if (!(units > 0.0))
        return;

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    add_line(row, QStringLiteral("💉 Units to draw: ") + formats::fmt_num(units), QStringLiteral("UnitsToDraw"), false,
             QStringLiteral("units"));
    const bool has_site = !m_current_site.isEmpty();
    // One line that elides: a long site name must not force the column (and with
    // it the whole board) wider than the window.
    auto* site_label = new ElidedLabel(
        QStringLiteral("📍 Injection site: ") + (has_site ? m_current_site : QStringLiteral("Not set")), this);
    site_label->setObjectName(QStringLiteral("InjectionSite"));
    // A style sheet rule can match this property. It is set before the label is first shown, so
    // the label needs no restyling afterwards.
    site_label->setProperty("look", has_site ? QStringLiteral("site") : QStringLiteral("site-unset"));
    row->addWidget(site_label, 1);
    layout->addLayout(row);

    // With a single site there is nothing to rotate.
    if (m_sites.size() > 1) {
        add_line(layout, QStringLiteral("🔄 Rotation: ") + m_sites.join(QStringLiteral("  →  ")),
                 QStringLiteral("MutedText"), true, QStringLiteral("rotation"));
    }
    layout->addWidget(new SyringeTicker(units, this));
}

// Prefers the steps the board already holds and asks the store only when the board has none for
// this schedule or there is no board.
void DoseCard::add_titration_section(QVBoxLayout* layout) {
    const qint64 schedule_id = m_item.value(QStringLiteral("id")).toLongLong();
    db::Records steps;
    if (const db::Records* known = m_board ? m_board->titration_steps(schedule_id) : nullptr) {
        steps = *known;
    } else {
        try {
            steps = db::get_titration_steps(schedule_id);
        } catch (const std::exception&) {
            // A failed read counts as no steps, so the card still gets its "no upcoming step"
            // line.
            steps.clear();
        }
    }
    const QString text = titration_text(m_item, steps, m_viewed_day);
    // The muted style is chosen by comparing the whole text, so this literal must stay identical
    // to the one titration_text returns.
    add_line(layout, text,
             text == QStringLiteral("📈 No upcoming titration step.") ? QStringLiteral("MutedText")
                                                                     : QStringLiteral("CardTitle"));
}

} // namespace ui
