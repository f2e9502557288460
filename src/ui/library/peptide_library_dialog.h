#pragma once

#include "peptide_library.h"
#include "ui/library/library_common.h"

#include <QDialog>
#include <QFrame>
#include <QList>

class QCheckBox;
class QLabel;
class QPushButton;

namespace ui {

// One library entry in the picker: a check box and the entry's texts. An entry
// already among the injectables is shown disabled with " ✓ Already added".
class LibraryItemCard : public QFrame {
    Q_OBJECT
public:
    LibraryItemCard(const tvx::LibraryEntry& entry, bool already_added, QWidget* parent = nullptr);

    const tvx::LibraryEntry& entry() const { return m_entry; }
    bool is_checked() const;
    void set_checked(bool checked);
    QCheckBox* check_box() const { return m_check; }

Q_SIGNALS:
    void toggled();

protected:
    // A press anywhere on the card toggles it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    tvx::LibraryEntry m_entry;
    QCheckBox* m_check = nullptr;
};

// Picks many library entries at once and adds them as injectables. Reads the
// inventory when it is built; a store failure there propagates to the caller.
class PeptideLibraryDialog : public QDialog {
    Q_OBJECT
public:
    explicit PeptideLibraryDialog(QWidget* parent = nullptr);

    const QList<LibraryItemCard*>& cards() const { return m_cards; }
    const LibraryFilter& filter() const { return m_filter; }
    QLabel* count_label() const { return m_count; }
    QPushButton* add_button() const { return m_add; }
    QPushButton* select_all_button() const { return m_select_all; }
    QPushButton* deselect_all_button() const { return m_deselect_all; }

public Q_SLOTS:
    void filter_items();
    void set_all(bool checked);
    void update_count();
    void add_selected();

private:
    QList<LibraryItemCard*> m_cards;
    QList<bool> m_shown; // per card: passes the filter
    LibraryFilter m_filter;
    QLabel* m_count = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_select_all = nullptr;
    QPushButton* m_deselect_all = nullptr;
};

} // namespace ui
