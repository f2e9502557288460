#pragma once

#include "peptide_library.h"
#include "ui/common/read_memo.h"
#include "ui/library/library_common.h"

#include <QFrame>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;

namespace ui {

// One library entry of the catalogue: name, category, benefit, how it comes
// and whether it is already in inventory or on the watchlist, with its "➕".
class PeptideLibraryCard : public QFrame {
    Q_OBJECT
public:
    using AddHandler = std::function<void(const tvx::LibraryEntry&)>;

    PeptideLibraryCard(const tvx::LibraryEntry& entry, bool in_inventory, bool on_watchlist, AddHandler on_add,
                       QWidget* parent = nullptr);

    const tvx::LibraryEntry& entry() const { return m_entry; }
    void set_status(bool in_inventory, bool on_watchlist);
    bool in_inventory() const { return m_in_inventory; }
    QLabel* status_label() const { return m_status; }
    QPushButton* add_button() const { return m_add; }

private:
    tvx::LibraryEntry m_entry;
    bool m_in_inventory = false;
    QLabel* m_status = nullptr;
    QPushButton* m_add = nullptr;
};

// Every library entry as a card, with search, a category filter and the add flow.
class PeptidesCatalogWidget : public QWidget {
    Q_OBJECT
public:
    explicit PeptidesCatalogWidget(QWidget* parent = nullptr);

    // Every card (those not built yet are built first).
    const QList<PeptideLibraryCard*>& cards() const;
    // The cards the filter lets through, in library order.
    QList<PeptideLibraryCard*> shown_cards() const;
    const LibraryFilter& filter() const { return m_filter; }
    QLabel* count_label() const { return m_count; }

public Q_SLOTS:
    void refresh();
    void filter_items();
    void handle_add(const tvx::LibraryEntry& entry);

Q_SIGNALS:
    void added_to_inventory();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    QList<PeptideLibraryCard*> m_cards; // in library order, as far as built
    QList<bool> m_shown; // per card: passes the filter
    StagedBuild* m_staged = nullptr;
    LibraryFilter m_filter;
    QLabel* m_count = nullptr;
    ReadMemo m_memo;
    // The names in inventory and on the watchlist the status lines show.
    std::optional<std::pair<QSet<QString>, QSet<QString>>> m_shown_names;
};

} // namespace ui
