#pragma once

#include "database/connection.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

class QCheckBox;
class QLabel;

namespace ui {

class HomeBoard;

// What a Home card shows comes from these: its board item, its schedule as
// the board read it, its titration steps, and its run-out line (which depends
// on every schedule drawing from its vial). Equal inputs, equal cards.
struct HomeCardInput {
    db::Record item;
    db::Record schedule;
    db::Records steps;
    bool steps_read = false;
    QString forecast;
    bool operator==(const HomeCardInput&) const = default;
};

// A time-of-day section of a person's column.
struct HomeSection {
    QString key;
    QString title;
};
// Morning, Mid-Day, Night, No Schedule, in display order.
extern const QList<HomeSection> HOME_SECTIONS;

// One person's column: name, counts and the four time-of-day sections.
class PersonColumn : public QFrame {
    Q_OBJECT
public:
    // Builds the first `build_now` cards (all when negative) and the rest in
    // the event loop's next pass.
    PersonColumn(const QString& name, const QList<HomeCardInput>& cards, HomeBoard* board, const QString& viewed_day,
                 bool compact, QWidget* parent = nullptr, int build_now = -1);

    // Shows these cards instead, keeping every card built from the same
    // input; false (and nothing changed) while cards of the first build are
    // still to come.
    bool update_cards(const QList<HomeCardInput>& cards);

    // Items of one section in display order.
    static db::Records ordered_section_items(const db::Records& items, const QString& section_key);
    // The same as positions in `items`.
    static QList<int> ordered_section_indices(const db::Records& items, const QString& section_key);

    int cards_still_to_build() const { return static_cast<int>(m_pending.size()); }
    // Builds the cards left for later.
    void build_pending();

private:
    struct ShownCard {
        HomeCardInput input;
        QPointer<QWidget> widget;
    };
    struct Pending {
        HomeCardInput input;
        QString section_key;
        // What the card goes before: the next section's header (or the end).
        QPointer<QWidget> before;
    };

    void fill(const QList<HomeCardInput>& cards, int build_now);
    QWidget* make_card(const db::Record& item, const QString& section_key);

    HomeBoard* m_board = nullptr;
    QString m_viewed_day;
    bool m_compact = false;
    QLabel* m_summary = nullptr;
    QList<QLabel*> m_headers;
    QList<QPointer<QLabel>> m_empty;
    QList<ShownCard> m_cards;
    QList<Pending> m_pending;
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
