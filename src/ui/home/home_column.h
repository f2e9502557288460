#pragma once

#include "database/connection.h"
#include "ui/home/home_board_model.h"

#include <QDeadlineTimer>
#include <QHash>

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;

namespace ui {

class HomeBoard;

// The heights cards take at a width, learnt from the cards built so far, so
// that a card not built yet holds its place at the height it will have. Cards
// of equal looks (equal inputs but for which schedule or log they are) share
// one height; a card of looks never built yet is guessed from the last card of
// its kind until one is measured.
class CardHeights {
public:
    // What a card's height depends on: its input without the ids.
    static size_t looks_of(const HomeCardInput& input, bool compact);
    std::optional<int> known(size_t looks, int width) const;
    // A guess for a card of this status not measured at this width.
    int guess(const QString& status, bool compact, int width) const;
    void learn(size_t looks, const QString& status, bool compact, int width, int height);
    // The narrowest a card of these looks can be (what its column cannot go below).
    std::optional<int> minimum_width(size_t looks) const;
    int guess_minimum_width(const QString& status, bool compact) const;
    void learn_minimum_width(size_t looks, const QString& status, bool compact, int width);

private:
    // A kind of card (its status, or a row of the At a Glance view) at a width.
    struct Kind {
        QString status;
        bool compact = false;
        int width = 0;
        bool operator==(const Kind&) const = default;
        friend size_t qHash(const Kind& kind, size_t seed = 0) {
            return qHashMulti(seed, kind.status, kind.compact, kind.width);
        }
    };
    static Kind kind_of(const QString& status, bool compact, int width);

    QHash<QPair<size_t, int>, int> m_heights;
    QHash<Kind, int> m_last; // by kind and width
    QHash<size_t, int> m_minimum_widths;
    QHash<Kind, int> m_last_minimum_width; // by kind
};

// A card's place in its column while the card itself is not built: as tall as
// the card will be, blank, never a focus stop.
class CardPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit CardPlaceholder(QWidget* parent);
    void set_size(int height, int minimum_width, bool guessed);
    bool guessed() const { return m_guessed; }

protected:
    bool event(QEvent* event) override;

private:
    bool m_guessed = true;
};

// One person's column: name, counts and the four time-of-day sections. Its
// cards are built when their place comes near the view; until then each row
// holds a placeholder of the card's height.
class PersonColumn : public QFrame {
    Q_OBJECT
public:
    // Empty until apply() gives it its rows.
    PersonColumn(const QString& name, HomeBoard* board, const QString& viewed_day, bool compact, CardHeights* heights,
                 QWidget* parent = nullptr);

    // Shows these rows as the model tells what changed against the rows shown
    // so far: kept cards stay (a card whose stock only changed shows it in
    // place), changed built cards are built anew, other rows hold placeholders.
    void apply(const QList<HomeBoardRow>& rows, const rules::BoardRowChanges& changes);

    // Items of one section in display order.
    static db::Records ordered_section_items(const db::Records& items, const QString& section_key);

    // How the view above `anchor` (column coordinates) grew while cards were
    // built or measured, for the board to keep what the user sees still.
    struct Pass {
        int built = 0; // cards built, or placeholders given their measured height

        int grew_above = 0;
        bool finished = true; // false: stopped at the deadline with work left
    };
    // Builds the cards whose places overlap [top, bottom) of the column.
    Pass build_between(int top, int bottom, int anchor, const QDeadlineTimer& deadline);
    // Measures a card of each looks whose height is still guessed (building
    // and dropping it) and sets every such placeholder to the height found.
    Pass measure_guesses(int anchor, const QDeadlineTimer& deadline);
    int unbuilt_between(int top, int bottom) const;
    int unbuilt() const;
    bool has_guesses() const;
    // Builds every card.
    void build_all();
    // The width the column gives its cards; placeholders follow a change of it.
    int card_width() const;
    void follow_width();

private:
    struct Slot {
        HomeBoardRow row;
        QPointer<QWidget> card;
        QPointer<CardPlaceholder> placeholder;
        std::optional<size_t> looks; // worked out once per input
        QString status;              // the item's home_status, read once
    };

    void lay_out();
    QWidget* make_card(const HomeBoardRow& row, bool shown = true);
    // The placeholder's height for the row at the column's width (measured or guessed).
    void size_placeholder(Slot& slot);
    // Replaces the slot's placeholder by its card; returns how much taller the place became.
    int build(Slot& slot);
    int height_of(QWidget* card) const;
    // Learns what a built card of the slot's looks takes, at the column's width.
    void learn(const Slot& slot, QWidget* card);
    QRect place_of(const Slot& slot) const;

    HomeBoard* m_board = nullptr;
    QString m_viewed_day;
    bool m_compact = false;
    CardHeights* m_heights = nullptr;
    int m_width = -1;
    QWidget* m_title = nullptr;
    QLabel* m_summary = nullptr;
    QList<QLabel*> m_headers;
    QList<QPointer<QLabel>> m_empty;
    QList<Slot> m_slots;
};

// One line of the At a Glance view.
class CompactDoseRow : public QFrame {
    Q_OBJECT
public:
    CompactDoseRow(const db::Record& item, HomeBoard* board, const QString& viewed_day, QWidget* parent = nullptr);

    const db::Record& item() const { return m_item; }
    // The row shows nothing of the stock: an item whose remaining amount
    // changed only is taken in place (false for any other change of status).
    bool show_stock(const db::Record& item);

public Q_SLOTS:
    void mark_taken(bool checked);
    void undo_taken();

private:
    db::Record m_item;
    QPointer<HomeBoard> m_board;
    QString m_viewed_day;
    QCheckBox* m_check = nullptr;
};

} // namespace ui
