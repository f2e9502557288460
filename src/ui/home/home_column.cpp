/*
 * Shows one person's rows as a column in which only some rows are real cards and the others are
 * hidden placeholders that keep their room. Applying new rows carries over the widgets of rows
 * that stayed, then lays everything out by section. Later passes replace the placeholders in a
 * given range by cards, or correct guessed sizes by building a card just to measure it. Measured
 * sizes go into a store handed in from outside, filed by what a card shows and by width, so cards
 * that look alike are measured once. In the compact view each row also writes doses to the
 * database and takes them back, then asks the board to refresh.
 */
#include "ui/home/home_column.h"

#include "database/database.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "rules/board_times.h"
#include "ui/common/column_layout.h"
#include "ui/common/elided_label.h"
#include "ui/common/prompts.h"
#include "ui/common/record_values.h"
#include "ui/common/remembering_box.h"
#include "ui/common/text_measure.h"
#include "ui/home/home_board.h"
#include "ui/home/home_dialogs.h"
#include "ui/home/home_dose_card.h"
#include "ui/home/home_parts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace ui {

using namespace home_parts;

// --- CardHeights -----------------------------------------------------------------

namespace {

// What the kinds of card are guessed by before one of them is measured.
constexpr int GUESS_DUE = 480;
constexpr int GUESS_TAKEN = 48;
constexpr int GUESS_WASHOUT = 160;
constexpr int GUESS_ROW = 44;

// Two cards can look the same and differ only in these ids; leaving them out lets both share one
// measured size.
bool is_id(const QString& key) {
    return key == QLatin1String("id") || key == QLatin1String("log_id") || key == QLatin1String("schedule_id");
}

size_t hash_record(const db::Record& record, size_t seed) {
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        if (is_id(it.key()))
            continue;
        const QVariant& value = it.value();
        // The field's name and type are mixed in even for a null value, so a field without a value
        // differs from a field that is absent.
        seed = qHashMulti(seed, it.key(), value.typeId());
        if (value.typeId() == QMetaType::Double)
            seed = qHash(value.toDouble(), seed);
        else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            seed = qHash(value.toLongLong(), seed);
        else if (!value.isNull())
            seed = qHash(value.toString(), seed);
    }
    return seed;
}

} // namespace

CardHeights::Kind CardHeights::kind_of(const QString& status, bool compact, int width) {
    // Every row of the At a Glance view is of one kind.
    return {compact ? QString() : status, compact, width};
}

// Whatever affects a card's size has to be mixed in here, or a card would be given a size measured
// for other content. The view is included because the same item is a tall card in one and a single
// row in the other.
size_t CardHeights::looks_of(const HomeCardInput& input, bool compact) {
    size_t seed = qHashMulti(0, compact, input.steps_read, input.forecast);
    seed = hash_record(input.item, seed);
    // Of its schedule a card shows only the injection sites.
    for (const char* field : {"injection_sites", "injection_site_index"})
        seed = qHash(input.schedule.value(QLatin1String(field)).toString(), seed);
    for (const db::Record& step : input.steps)
        seed = hash_record(step, seed);
    return seed;
}

// Text wraps differently at each width, so a height measured at 300 says nothing about 320 and is
// not returned for it.
std::optional<int> CardHeights::known(size_t looks, int width) const {
    const auto found = m_heights.constFind({looks, width});
    if (found == m_heights.cend())
        return std::nullopt;
    return *found;
}

// The last card measured of the same kind and width is the best guess; the constants serve only
// until there is one. In the compact view the status plays no part.
int CardHeights::guess(const QString& status, bool compact, int width) const {
    if (const auto last = m_last.constFind(kind_of(status, compact, width)); last != m_last.cend())
        return *last;
    if (compact)
        return GUESS_ROW;
    if (status == QStringLiteral("taken"))
        return GUESS_TAKEN;
    return status == QStringLiteral("washout") ? GUESS_WASHOUT : GUESS_DUE;
}

// Files the height twice: under the exact looks for known(), and as the latest of its kind for
// guess().
void CardHeights::learn(size_t looks, const QString& status, bool compact, int width, int height) {
    m_heights.insert({looks, width}, height);
    m_last.insert(kind_of(status, compact, width), height);
}

// Unlike the height, the minimum width does not depend on the column's width, so the looks alone
// are the key.
std::optional<int> CardHeights::minimum_width(size_t looks) const {
    const auto found = m_minimum_widths.constFind(looks);
    if (found == m_minimum_widths.cend())
        return std::nullopt;
    return *found;
}

int CardHeights::guess_minimum_width(const QString& status, bool compact) const {
    // Width 0 stands for "any width" in the kind. With nothing measured yet the guess is 0, which
    // asks the column for no room.
    return m_last_minimum_width.value(kind_of(status, compact, 0), 0);
}

void CardHeights::learn_minimum_width(size_t looks, const QString& status, bool compact, int width) {
    m_minimum_widths.insert(looks, width);
    m_last_minimum_width.insert(kind_of(status, compact, 0), width);
}

// --- CardPlaceholder -------------------------------------------------------------

CardPlaceholder::CardPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CardPlaceholder"));
    setFocusPolicy(Qt::NoFocus);
    // Never shown, yet laid out at its height: nothing to paint, nothing for a
    // screen reader or the focus chain, and its place is where the card will be.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A hidden widget normally takes no room in a layout. Without this the rows below would move
    // up, and the positions the build passes read would be wrong.
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

bool CardPlaceholder::event(QEvent* event) {
    // Never shown nor painted, so the style has nothing to set up on it: a
    // board of hundreds of cards would otherwise have the style sheet matched
    // against each placeholder its rebuild makes.
    if (event->type() == QEvent::Polish || event->type() == QEvent::PolishRequest)
        return true;
    return QWidget::event(event);
}

void CardPlaceholder::set_size(int height, int minimum_width, bool guessed) {
    m_guessed = guessed;
    // Setting a size makes the layout work again even if nothing moved, so equal values are
    // skipped. Both limits are checked because a fixed height sets both.
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
    if (minimumWidth() != minimum_width)
        setMinimumWidth(minimum_width);
}

// --- PersonColumn ----------------------------------------------------------------

db::Records PersonColumn::ordered_section_items(const db::Records& items, const QString& section_key) {
    db::Records ordered;
    for (const int index : HomeBoardModel::ordered_section_indices(items, section_key))
        ordered.append(items.at(index));
    return ordered;
}

namespace {

// What a dose drawn from a shared vial changes in every card on it: the
// remaining amounts (and, from them, the run-out line).
bool same_but_stock(db::Record a, db::Record b, std::initializer_list<const char*> stock_fields) {
    // The records are taken by value, so removing fields here leaves the rows they came from
    // intact.
    for (const char* field : stock_fields) {
        a.remove(QLatin1String(field));
        b.remove(QLatin1String(field));
    }
    return a == b;
}

// The run-out text is not compared: a difference there alone still counts as a difference in stock
// only, and the card is asked to update itself.
bool only_stock_differs(const HomeCardInput& was, const HomeCardInput& now) {
    return was.steps == now.steps && was.steps_read == now.steps_read &&
           same_but_stock(was.item, now.item, {"remaining_mg", "room_temp_remaining_mg"}) &&
           same_but_stock(was.schedule, now.schedule, {"vial_remaining_mg", "room_temp_remaining_mg"});
}

// False means the card could not take the new record as it stands; apply() then builds it anew.
bool show_stock(QWidget* card, const db::Record& item) {
    if (auto* dose_card = qobject_cast<DoseCard*>(card))
        return dose_card->show_stock(item);
    if (auto* row = qobject_cast<CompactDoseRow*>(card))
        return row->show_stock(item);
    return false;
}

// The widget disappears at once but is deleted only from the event loop, so one whose own handler
// led here stays valid until that handler returns. Null is accepted.
void drop(QWidget* widget) {
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

} // namespace

PersonColumn::PersonColumn(const QString& name, HomeBoard* board, const QString& viewed_day, bool compact,
                           CardHeights* heights, QWidget* parent)
    : QFrame(parent), m_board(board), m_viewed_day(viewed_day), m_compact(compact), m_heights(heights) {
    setObjectName(QStringLiteral("PersonColumn"));
    setAccessibleName(name);
    auto* layout = new ColumnLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    m_title = make_label(QStringLiteral("👤 ") + name, QStringLiteral("SectionTitle"), true, this);
    m_summary = make_label(QString(), QStringLiteral("MutedText"), true, this);
    // Headers and empty labels are added in step with HOME_SECTIONS, so one index serves all three
    // lists in lay_out().
    for (const HomeSection& section : HOME_SECTIONS) {
        QLabel* header = make_label(section.title, QStringLiteral("CardTitle"), false, this);
        header->setProperty("section_key", section.key);
        header->setProperty("look", QStringLiteral("section"));
        m_headers.append(header);
        m_empty.append(nullptr);
    }
}

// The changes must have been worked out against the rows of the previous apply(), because their
// old positions index the present slots. The rows must come grouped by section, in display order.
void PersonColumn::apply(const QList<HomeBoardRow>& rows, const rules::BoardRowChanges& changes) {
    int due = 0;
    int taken = 0;
    for (const HomeBoardRow& row : rows) {
        const QString status = text_of(row.input.item, "home_status");
        if (status == QStringLiteral("taken"))
            ++taken;
        else if (status != QStringLiteral("washout"))
            ++due;
    }
    set_text_if_changed(m_summary, QStringLiteral("%1 due  •  %2 taken").arg(due).arg(taken));

    QList<Slot> old = std::move(m_slots);
    m_slots.clear();
    QSet<int> changed;
    for (const auto& [was, now] : changes.changed)
        changed.insert(now);
    for (int now = 0; now < rows.size(); ++now) {
        Slot slot{rows.at(now), nullptr, nullptr, std::nullopt, text_of(rows.at(now).input.item, "home_status")};
        // -1 marks a row with no earlier counterpart, which gets a new placeholder below.
        const int from = changes.from_old.value(now, -1);
        if (from >= 0 && from < old.size()) {
            Slot& was = old[from];
            // An unchanged row keeps its widget, card or placeholder. A changed card is kept only
            // if nothing but stock differs and it accepts the new record: when one dose takes a
            // shared vial from 10 to 8, the other cards on it are updated in place. Failing that,
            // the card is rebuilt.
            if (!changed.contains(now) || (was.card && only_stock_differs(was.row.input, slot.row.input) &&
                                           show_stock(was.card, slot.row.input.item))) {
                slot.card = std::exchange(was.card, nullptr);
                slot.placeholder = std::exchange(was.placeholder, nullptr);
                // The looks are carried over only for an unchanged row. A new stock amount gives
                // another hash, and the old one would file a measured height under content no
                // longer shown.
                if (!changed.contains(now))
                    slot.looks = was.looks;
            } else if (was.card) {
                // Built, so in view or near it: built anew at once.
                slot.card = make_card(slot.row);
            } else {
                // The placeholder is reused for the changed row. Its looks are unset, so sizing it
                // below works them out from the new content.
                slot.placeholder = std::exchange(was.placeholder, nullptr);
            }
        }
        if (!slot.card && !slot.placeholder)
            slot.placeholder = new CardPlaceholder(this);
        // A column that has not followed a width yet sizes every placeholder when it first does.
        if (slot.placeholder && m_width >= 0)
            size_placeholder(slot);
        m_slots.append(std::move(slot));
    }
    // Widgets that were carried over have been set to null in their old slots, so what is left
    // belongs to removed rows or to cards that were rebuilt.
    for (const Slot& gone : std::as_const(old)) {
        drop(gone.card);
        drop(gone.placeholder);
    }
    lay_out();
}

void PersonColumn::lay_out() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Out of the layout, not deleted: the name, the headers and the cards that stay go back in.
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    layout->addWidget(m_title);
    layout->addWidget(m_summary);
    int next = 0;
    for (int index = 0; index < HOME_SECTIONS.size(); ++index) {
        const HomeSection& section = HOME_SECTIONS.at(index);
        layout->addWidget(m_headers.at(index));
        const int first = next;
        // Walks the slots once, relying on their grouping: with two morning rows and one night
        // row, Morning takes two, Mid-Day takes none and shows its empty label, and Night takes
        // the third. A row out of order would stop the walk, and it and the rows after it would be
        // left out of the layout.
        while (next < m_slots.size() && m_slots.at(next).row.section == section.key) {
            const Slot& slot = m_slots.at(next++);
            layout->addWidget(slot.card ? slot.card.data() : static_cast<QWidget*>(slot.placeholder.data()));
        }
        if (next == first) {
            // The label is made when a section first turns out empty, reused while it stays so,
            // and dropped once a row arrives.
            if (!m_empty.at(index)) {
                QLabel* empty = make_label(QStringLiteral("Nothing scheduled in this section."),
                                           QStringLiteral("MutedText"), true, this);
                empty->setProperty("section_key", section.key);
                empty->setProperty("look", QStringLiteral("empty"));
                m_empty[index] = empty;
            }
            layout->addWidget(m_empty.at(index));
        } else if (QLabel* empty = m_empty.at(index)) {
            drop(empty);
            m_empty[index] = nullptr;
        }
    }
    // Takes up the spare height, so a short column keeps its rows at the top instead of spreading
    // them.
    layout->addStretch(1);
}

// The card becomes a child of the column but is not in the layout yet; the caller places it. A
// card built only for measuring passes false and is never shown.
QWidget* PersonColumn::make_card(const HomeBoardRow& row, bool shown) {
    QWidget* widget = m_compact ? static_cast<QWidget*>(new CompactDoseRow(row.input.item, m_board, m_viewed_day, this))
                                : static_cast<QWidget*>(new DoseCard(row.input.item, m_board, m_viewed_day, this));
    widget->setProperty("section_key", row.section);
    // Shown at once, so that the layout counts it in the pass that places it.
    if (shown && isVisible())
        widget->show();
    return widget;
}

int PersonColumn::card_width() const {
    const QMargins margins = layout()->contentsMargins();
    // A column 332 wide with margins of 16 on each side leaves 300. The floor of 0 covers a column
    // narrower than its margins.
    return std::max(0, width() - margins.left() - margins.right());
}

int PersonColumn::height_of(QWidget* card) const {
    // The style must be applied first, since its fonts and padding are part of the size measured
    // below.
    card->ensurePolished();
    const int width = card_width();
    const int height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    // A card is never counted as lower than its minimum, which the layout would enforce anyway.
    return std::max(height, card->minimumSizeHint().height());
}

void PersonColumn::size_placeholder(Slot& slot) {
    const int width = card_width();
    // Hashing the whole input is put off until a size is needed, and kept in the slot after that.
    if (!slot.looks)
        slot.looks = CardHeights::looks_of(slot.row.input, m_compact);
    const std::optional<int> height = m_heights->known(*slot.looks, width);
    const std::optional<int> narrowest = m_heights->minimum_width(*slot.looks);
    // The placeholder counts as guessed unless both the height and the minimum width were
    // measured; measure_guesses() picks up those that are.
    slot.placeholder->set_size(height ? *height : m_heights->guess(slot.status, m_compact, width),
                               narrowest ? *narrowest : m_heights->guess_minimum_width(slot.status, m_compact),
                               !height || !narrowest);
}

// The slot's looks must be set before this is called. The height is filed under the column's
// present width, the same width it is measured at.
void PersonColumn::learn(const Slot& slot, QWidget* card) {
    m_heights->learn(*slot.looks, slot.status, m_compact, card_width(), height_of(card));
    m_heights->learn_minimum_width(*slot.looks, slot.status, m_compact,
                                   std::max(card->minimumSizeHint().width(), card->minimumWidth()));
}

void PersonColumn::follow_width() {
    // Only placeholders need new sizes when the width changes, as built cards are sized by the
    // layout. With the width unchanged this costs nothing, so each pass can begin with it.
    if (card_width() == m_width)
        return;
    m_width = card_width();
    for (Slot& slot : m_slots) {
        if (slot.placeholder)
            size_placeholder(slot);
    }
}

// The position is the one from the last layout run, so callers that need current places activate
// the layout first.
QRect PersonColumn::place_of(const Slot& slot) const {
    const QWidget* widget = slot.card ? slot.card.data() : static_cast<const QWidget*>(slot.placeholder.data());
    return widget ? widget->geometry() : QRect();
}

// Swaps the slot's placeholder, which must exist, for its card and returns the difference in
// height: 480 held and 510 needed gives 30, and a lower card gives a negative number.
int PersonColumn::build(Slot& slot) {
    CardPlaceholder* placeholder = slot.placeholder;
    auto* column = static_cast<QVBoxLayout*>(layout());
    QWidget* card = make_card(slot.row);
    if (!slot.looks)
        slot.looks = CardHeights::looks_of(slot.row.input, m_compact);
    learn(slot, card);
    // Worked out while the placeholder still exists, as its height is half of the sum.
    const int grew = height_of(card) - placeholder->height();
    // The card goes in at the placeholder's index before the placeholder is taken out, so it lands
    // in the same section and order.
    column->insertWidget(column->indexOf(placeholder), card);
    column->removeWidget(placeholder);
    // The slot's pointer turns null when its placeholder is deleted; from then on the slot counts
    // as built.
    delete placeholder;
    slot.card = card;
    return grew;
}

PersonColumn::Pass PersonColumn::build_between(int top, int bottom, int anchor, const QDeadlineTimer& deadline) {
    // Placeholders get their sizes for the present width first and the layout runs next; the
    // positions read below are stale without both.
    follow_width();
    layout()->activate();
    Pass pass;
    for (Slot& slot : m_slots) {
        if (!slot.placeholder)
            continue;
        const QRect place = place_of(slot);
        // The last pixel of a widget is its bottom, so with a range of 100 to 200 a row ending at
        // 99 is skipped, as is one starting at 200. A row that only partly reaches in is built.
        if (place.bottom() < top || place.top() >= bottom)
            continue;
        // Checked before each card and not during one, so a pass can overrun by a single card.
        // With the time already up nothing is built, and the pass reports itself unfinished.
        if (deadline.hasExpired()) {
            pass.finished = false;
            break;
        }
        const bool above = place.bottom() < anchor;
        const int grew = build(slot);
        // Only rows wholly above the anchor push it down, so their growth is summed apart: two
        // cards growing by 30 and shrinking by 10 give 20.
        if (above)
            pass.grew_above += grew;
        ++pass.built;
    }
    return pass;
}

// Corrects placeholder sizes without turning any into cards. A card is built only if no card with
// the same looks has been measured at this width.
PersonColumn::Pass PersonColumn::measure_guesses(int anchor, const QDeadlineTimer& deadline) {
    follow_width();
    layout()->activate();
    Pass pass;
    for (Slot& slot : m_slots) {
        if (!slot.placeholder || !slot.placeholder->guessed())
            continue;
        const QRect place = place_of(slot);
        const QSize before(slot.placeholder->minimumWidth(), slot.placeholder->height());
        if (!slot.looks)
            slot.looks = CardHeights::looks_of(slot.row.input, m_compact);
        if (!m_heights->known(*slot.looks, card_width()) || !m_heights->minimum_width(*slot.looks)) {
            // The deadline stops only the costly building. Placeholders whose sizes are already
            // known never reach this check and are corrected even after time is up.
            if (deadline.hasExpired()) {
                pass.finished = false;
                break;
            }
            // Built to be measured only: its sizes are all that stays.
            const std::unique_ptr<QWidget> card(make_card(slot.row, false));
            // The measured sizes are stored before the card is destroyed at the end of this block;
            // size_placeholder() below then finds them.
            learn(slot, card.get());
        }
        size_placeholder(slot);
        // Here the count is of placeholders whose size really changed, not of cards built, so a
        // guess that proved right adds nothing.
        pass.built += QSize(slot.placeholder->minimumWidth(), slot.placeholder->height()) != before ? 1 : 0;
        if (place.bottom() < anchor)
            pass.grew_above += slot.placeholder->height() - before.height();
    }
    return pass;
}

int PersonColumn::unbuilt_between(int top, int bottom) const {
    int count = 0;
    for (const Slot& slot : m_slots) {
        if (!slot.placeholder)
            continue;
        const QRect place = place_of(slot);
        // The same overlap test as in build_between(), but on the positions of the last layout
        // run, as nothing is laid out here.
        if (place.bottom() >= top && place.top() < bottom)
            ++count;
    }
    return count;
}

int PersonColumn::unbuilt() const {
    return static_cast<int>(
        std::count_if(m_slots.cbegin(), m_slots.cend(), [](const Slot& slot) { return !slot.placeholder.isNull(); }));
}

bool PersonColumn::has_guesses() const {
    return std::any_of(m_slots.cbegin(), m_slots.cend(),
                       [](const Slot& slot) { return slot.placeholder && slot.placeholder->guessed(); });
}

// Builds the rest regardless of position and time. The growth is not reported, so a caller cannot
// correct a scroll position from it.
void PersonColumn::build_all() {
    for (Slot& slot : m_slots) {
        if (slot.placeholder)
            build(slot);
    }
}

// --- CompactDoseRow --------------------------------------------------------------

CompactDoseRow::CompactDoseRow(const db::Record& item, HomeBoard* board, const QString& viewed_day, QWidget* parent)
    : QFrame(parent), m_item(item), m_board(board), m_viewed_day(viewed_day) {
    setObjectName(QStringLiteral("CompactDoseRow"));
    auto* layout = new RememberingHBox(this);
    layout->setContentsMargins(6, 7, 6, 7);
    layout->setSpacing(6);

    const QString time = shown_time_text(m_item);
    QLabel* time_label =
        make_label(time.isEmpty() ? QStringLiteral("Any time") : time, QStringLiteral("CardTitle"), false, this);
    // As wide as the widest time, so the names line up down the column.
    time_label->ensurePolished();
    // The label was polished just before, so the text is measured in the font it will be drawn
    // with.
    time_label->setFixedWidth(time_label->fontMetrics().horizontalAdvance(QStringLiteral("12:00 PM")) + 2);
    layout->addWidget(time_label);
    // The name takes the spare width and elides (full name in the tooltip)
    // rather than breaking a syllable per line.
    auto* name = new ElidedLabel(
        formats::get_icon(text_of(m_item, "category")) + QStringLiteral(" ") + text_of(m_item, "peptide_name"), this);
    name->setObjectName(QStringLiteral("CardTitle"));
    layout->addWidget(name, 1);

    const QString status = text_of(m_item, "home_status");
    if (status == QStringLiteral("washout")) {
        QLabel* washout = make_label(QStringLiteral("🌙 In Washout"), QString(), false, this);
        washout->setProperty("look", QStringLiteral("washout-soon"));
        layout->addWidget(washout);
        // A row in washout ends here: it has no dose text and nothing to tick or undo.
        return;
    }
    QLabel* dose =
        make_label(dose_text(m_item.value(QStringLiteral("dose_amount")), m_item.value(QStringLiteral("dose_unit"))),
                   QStringLiteral("MutedText"), false, this);
    dose->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(dose);
    if (status == QStringLiteral("taken")) {
        // "Taken" over its Undo, so that three columns leave the name its room.
        auto* taken = new QVBoxLayout;
        taken->setSpacing(3);
        QLabel* done = make_label(QStringLiteral("✅ Taken"), QString(), false, this);
        done->setProperty("look", QStringLiteral("done"));
        taken->addWidget(done, 0, Qt::AlignRight);
        auto* undo = new TextButton(QStringLiteral("↩ Undo"), this);
        undo->setObjectName(QStringLiteral("CompactUndoButton"));
        connect(undo, &QPushButton::clicked, this, &CompactDoseRow::undo_taken);
        taken->addWidget(undo, 0, Qt::AlignRight);
        layout->addLayout(taken);
    } else {
        m_check = new QCheckBox(QStringLiteral("Taken"), this);
        m_check->setObjectName(QStringLiteral("TakenCheck"));
        // toggled() also fires when code changes the box, which is why mark_taken() blocks signals
        // when it resets it.
        connect(m_check, &QCheckBox::toggled, this, &CompactDoseRow::mark_taken);
        layout->addWidget(m_check);
    }
}

// The row shows no stock, so with the same status replacing the record is enough, and later
// actions use the new values. Another status needs other widgets, so the row refuses and is
// rebuilt.
bool CompactDoseRow::show_stock(const db::Record& item) {
    if (text_of(item, "home_status") != text_of(m_item, "home_status"))
        return false;
    m_item = item;
    return true;
}

void CompactDoseRow::mark_taken(bool checked) {
    // Clearing the tick records nothing; a dose is taken back through the Undo button of a taken
    // row.
    if (!checked)
        return;
    // Declared before anything that can open a dialog, so it lasts until the function returns and
    // the row still exists when a dialog closes.
    const RefreshHold hold;
    // Only the first time is logged: "8:00 AM, 8:00 PM" gives "8:00 AM".
    const QString slot = item_time_text(m_item).section(QLatin1Char(','), 0, 0).trimmed();
    try {
        db::mark_schedule_taken(m_item.value(QStringLiteral("id")).toLongLong(), m_viewed_day,
                                QStringLiteral("Taken from Home At a Glance checklist"), slot);
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not mark taken"), QString::fromUtf8(error.what()));
        // The dose was not recorded, so the box goes back to unticked without calling this slot
        // again, and no refresh follows.
        const QSignalBlocker blocker(m_check);
        m_check->setChecked(false);
        return;
    }
    // Asked only after the dose is stored, because the check reads the vial from the database
    // again.
    const QString reason = vial_needs_recon_after_dose(m_item);
    if (!reason.isEmpty()) {
        QString name = text_of(m_item, "peptide_name").trimmed();
        if (name.isEmpty())
            name = QStringLiteral("this dose");
        ReconReminderDialog dialog(name, reason, this);
        dialog.exec();
    }
    if (m_board)
        m_board->refresh();
}

void CompactDoseRow::undo_taken() {
    const RefreshHold hold;
    const QVariant log_id = m_item.value(QStringLiteral("log_id"));
    // The log entry's id is what the deletion goes by, so without one the row explains itself and
    // changes nothing.
    if (log_id.isNull() || log_id.toString().trimmed().isEmpty()) {
        prompts::warning(this, QStringLiteral("Cannot undo"), QStringLiteral("No dose log found to undo."));
        return;
    }
    try {
        db::delete_dose_log(log_id.toLongLong(), db::optional_id(m_item.value(QStringLiteral("id"))), m_viewed_day);
    } catch (const std::exception& error) {
        // A failed deletion leaves the row as it was, still showing the dose as taken, and skips
        // the refresh.
        prompts::warning(this, QStringLiteral("Could not undo"), QString::fromUtf8(error.what()));
        return;
    }
    if (m_board)
        m_board->refresh();
}

} // namespace ui
