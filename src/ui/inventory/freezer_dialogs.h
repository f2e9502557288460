#pragma once

#include "database/connection.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTextEdit;

namespace ui {

// A liquid amount as the mix question prints it: shortest exact decimal form,
// whole numbers with one zero after the point (3 shows as 3.0).
QString liquid_amount_text(double ml);

// Adds or edits a freezer lot. New stock that is ready to use can go straight
// to the fridge or to room temperature instead.
class FreezerVialDialog : public QDialog {
    Q_OBJECT
public:
    // An empty record adds new stock; otherwise the lot is edited.
    explicit FreezerVialDialog(QWidget* parent = nullptr, const db::Record& vial = {});

    bool is_edit() const { return !m_vial.isEmpty(); }
    // The compound chosen in the list, or no value (nothing or "➕ Add New Injectable...").
    std::optional<qint64> selected_peptide_id() const;

    void populate_peptide_combo(std::optional<qint64> select_id = std::nullopt);

public Q_SLOTS:
    void save();

private:
    void peptide_selection_changed(int index);
    void requires_recon_changed(bool ticked);
    void apply_compound_defaults();
    void load(const db::Record& vial);
    void add_new_vial(const db::Record& lot);
    db::Record peptide_row(qint64 peptide_id) const;
    void select_storage(const QString& storage);

    db::Record m_vial;
    db::Records m_peptides;
    int m_last_index = -1;

    QComboBox* m_peptide = nullptr;
    QLineEdit* m_strength = nullptr;
    QLineEdit* m_supplier = nullptr;
    QLineEdit* m_lot = nullptr;
    QCheckBox* m_recon = nullptr;
    QComboBox* m_storage = nullptr;
    QCheckBox* m_has_expiry = nullptr;
    QDateEdit* m_expiration = nullptr;
    QSpinBox* m_quantity = nullptr;
    QTextEdit* m_notes = nullptr;
};

// Quick add of a compound from the freezer dialog. It records the injectable
// as well, so that the new compound can be chosen at once.
class AddInjectableDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddInjectableDialog(QWidget* parent = nullptr);

    // The compound of the injectable just saved, when there is one.
    std::optional<qint64> new_peptide_id() const { return m_new_id; }

public Q_SLOTS:
    void save();

private:
    void category_changed();

    std::optional<qint64> m_new_id;
    QFormLayout* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_other = nullptr;
    QTextEdit* m_notes = nullptr;
};

// Mixes one vial of a freezer lot into a new fridge vial.
class MixVialDialog : public QDialog {
    Q_OBJECT
public:
    explicit MixVialDialog(const db::Record& vial, QWidget* parent = nullptr);

    qint64 fridge_vial_id() const { return m_fridge_vial_id; }

public Q_SLOTS:
    void save();

private:
    db::Record m_vial;
    qint64 m_fridge_vial_id = 0;
    QLineEdit* m_label = nullptr;
    QLineEdit* m_bac = nullptr;
    QLineEdit* m_acetic = nullptr;
    QDateEdit* m_mixed = nullptr;
    QDateEdit* m_discard = nullptr;
    QTextEdit* m_notes = nullptr;
};

} // namespace ui
