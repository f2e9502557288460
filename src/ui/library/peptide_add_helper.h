#pragma once

#include "database/connection.h"
#include "peptide_library.h"

#include <QDialog>
#include <QString>

#include <optional>

class QPlainTextEdit;
class QPushButton;

// The add flow every "➕" of the library screens runs: into Inventory (an
// injectable) or onto the Watchlist.
namespace ui {

// The two answers of the flow.
inline const QString INVENTORY = QStringLiteral("inventory");
inline const QString WATCHLIST = QStringLiteral("watchlist");

// Asks whether the peptide is on hand or only being considered.
class PeptideChoiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit PeptideChoiceDialog(const QString& name, QWidget* parent = nullptr);

    // INVENTORY or WATCHLIST once accepted; empty otherwise.
    const QString& choice() const { return m_choice; }
    QPushButton* inventory_button() const { return m_inventory; }
    QPushButton* watchlist_button() const { return m_watchlist; }

private:
    QString m_choice;
    QPushButton* m_inventory = nullptr;
    QPushButton* m_watchlist = nullptr;
};

// An optional note for a new watchlist entry.
class AddToWatchlistDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddToWatchlistDialog(const QString& name, QWidget* parent = nullptr);

    // The typed note as plain text, trimmed.
    QString note() const;
    QPlainTextEdit* note_field() const { return m_note; }
    QPushButton* add_button() const { return m_add; }

private:
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_add = nullptr;
};

// The fields a library entry gives a new injectable: no components and no stock.
db::Record injectable_fields(const tvx::LibraryEntry& entry);

// Runs the flow for `name` (its library entry looked up when none is given):
// INVENTORY or WATCHLIST when something was stored, no value when the user
// cancelled, the entry was already there, or the store refused it.
std::optional<QString> prompt_add_peptide(const QString& name, QWidget* parent = nullptr,
                                          const std::optional<tvx::LibraryEntry>& entry = std::nullopt);

} // namespace ui
