/*
 * Runs the add flow of the library screens as a chain of modal dialogs. prompt_add_peptide() asks
 * where the name should go, then hands over to add_to_inventory() or add_to_watchlist(). Both
 * follow the same order: read the store, stop with a message if the name is there, write, confirm,
 * and return the constant of the place used. Their store calls go through run_or_warn(), whose
 * false result ends the flow.
 */
#include "ui/library/peptide_add_helper.h"

#include "database/database.h"
#include "ui/common/record_values.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "ui/common/prompts.h"
#include "ui/library/library_common.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

const QString WATCHLIST_FAILURE = QStringLiteral("Could not update the watchlist");

QVBoxLayout* dialog_layout(QDialog* dialog) {
    dialog->setStyleSheet(library_dialog_style());
    // Giving the dialog as parent installs the layout on it, so a caller adds to this one and must
    // not create another.
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(10);
    return layout;
}

QPushButton* wide_button(const QString& text, const QString& object_name, QWidget* parent) {
    auto* button = card_button(text, object_name, parent);
    button->setMinimumHeight(44);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

PeptideChoiceDialog::PeptideChoiceDialog(const QString& name, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Add %1").arg(name));
    resize(400, 200);
    QVBoxLayout* layout = dialog_layout(this);
    layout->addWidget(text_label(QStringLiteral("➕ Add %1").arg(name), QStringLiteral("SectionTitle"), this));
    layout->addWidget(text_label(QStringLiteral("Do you already have this, or are you just considering it?"),
                                 QStringLiteral("MutedText"), this));
    m_inventory = wide_button(QStringLiteral("📦 Add to Inventory — I have this"), QStringLiteral("InventoryBtn"), this);
    m_watchlist =
        wide_button(QStringLiteral("👀 Add to Watchlist — just considering"), QStringLiteral("WatchlistBtn"), this);
    layout->addWidget(m_inventory);
    layout->addWidget(m_watchlist);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* cancel = card_button(QStringLiteral("Cancel"), QStringLiteral("choice_cancel"), this);
    row->addWidget(cancel);
    layout->addLayout(row);

    // The choice is set before accept(), so that it is there for whoever listens to accepted() or
    // reads choice() after exec().
    connect(m_inventory, &QPushButton::clicked, this, [this] {
        m_choice = INVENTORY;
        accept();
    });
    connect(m_watchlist, &QPushButton::clicked, this, [this] {
        m_choice = WATCHLIST;
        accept();
    });
    // Escape and the window's close button end in reject() as well, so these ways out share the
    // clearing below.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closing the window after a choice was somehow set must not keep it.
    connect(this, &QDialog::rejected, this, [this] { m_choice.clear(); });
}

AddToWatchlistDialog::AddToWatchlistDialog(const QString& name, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Add to Watchlist"));
    resize(380, 220);
    QVBoxLayout* layout = dialog_layout(this);
    layout->addWidget(
        text_label(QStringLiteral("👀 Add %1 to Watchlist").arg(name), QStringLiteral("SectionTitle"), this));
    layout->addWidget(text_label(QStringLiteral("Optional note — why you're interested, questions to ask, etc."),
                                 QStringLiteral("MutedText"), this));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("watchlist_note"));
    m_note->setPlaceholderText(QStringLiteral("Optional"));
    m_note->setAccessibleName(QStringLiteral("Note"));
    m_note->setMaximumHeight(90);
    // The text box would otherwise put a tab character into the note and hold the keyboard focus.
    m_note->setTabChangesFocus(true);
    layout->addWidget(m_note);
    m_add = add_dialog_buttons(this, layout, QStringLiteral("👀 Add to Watchlist"), QStringLiteral("WatchlistBtn"),
                               QStringLiteral("watchlist_cancel"));
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
    m_note->setFocus();
}

// A note of blanks comes back as an empty string; line breaks inside the text are kept.
QString AddToWatchlistDialog::note() const {
    return m_note->toPlainText().trimmed();
}

// PeptideLibraryDialog::add_selected() uses this too, so both ways of adding store the same
// fields. reconstitution_required is derived from the supply type: 1 for DRY_POWDER, 0 for
// anything else.
db::Record injectable_fields(const tvx::LibraryEntry& entry) {
    return {
        {key("name"), entry.name},
        {key("category"), entry.category},
        {key("supply_type"), entry.supply_type},
        {key("active_ingredient_count"), entry.active_ingredient_count},
        {key("benefit_tag"), entry.benefit_tag},
        {key("reconstitution_required"), entry.supply_type == tvx::DRY_POWDER ? 1 : 0},
    };
}

namespace {

// `entry` has to describe the product called `name`: the duplicate check and the messages go by
// `name`, the stored row by entry.name.
std::optional<QString> add_to_inventory(const QString& name, QWidget* parent, const tvx::LibraryEntry& entry) {
    db::Records injectables;
    if (!run_or_warn(parent, QStringLiteral("Could not add to Inventory"),
                     [&injectables] { injectables = db::get_injectable_medications(); }))
        return std::nullopt;
    // Both sides are folded, so "bpc-157" is found when the inventory holds " BPC-157 ".
    if (folded_names(injectables, key("name")).contains(tvx::library_key(name))) {
        prompts::information(parent, QStringLiteral("Already in Inventory"),
                             QStringLiteral("%1 is already in your Inventory.").arg(name));
        return std::nullopt;
    }
    if (!run_or_warn(parent, QStringLiteral("Could not add to Inventory"),
                     [&entry] { db::add_injectable_medication(injectable_fields(entry)); }))
        return std::nullopt;
    prompts::information(parent, QStringLiteral("Added to Inventory"),
                         QStringLiteral("✅ %1 was added to Inventory. You can edit it there to add supplier, "
                                        "concentration, and other details.")
                             .arg(name));
    // Reached after the store accepted the row, so a caller can take this value as its cue to
    // refresh.
    return INVENTORY;
}

std::optional<QString> add_to_watchlist(const QString& name, QWidget* parent) {
    bool listed = false;
    // Looked up before the note dialog opens, so nobody types a note for a name that is already
    // listed.
    if (!run_or_warn(parent, WATCHLIST_FAILURE, [&] { listed = db::is_in_watchlist(name); }))
        return std::nullopt;
    if (listed) {
        prompts::information(parent, QStringLiteral("Already on Watchlist"),
                             QStringLiteral("%1 is already on your Watchlist.").arg(name));
        return std::nullopt;
    }
    AddToWatchlistDialog dialog(name, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Two outcomes are kept apart: run_or_warn() gives false when the call failed, while an empty
    // `stored` means the call ran but listed nothing.
    std::optional<qint64> stored;
    if (!run_or_warn(parent, WATCHLIST_FAILURE, [&] { stored = db::add_to_watchlist(name, dialog.note()); }))
        return std::nullopt;
    if (!stored) // a name of blanks only: nothing to list
        return std::nullopt;
    prompts::information(parent, QStringLiteral("Added"), QStringLiteral("%1 added to your Watchlist.").arg(name));
    return WATCHLIST;
}

} // namespace

std::optional<QString> prompt_add_peptide(const QString& name, QWidget* parent,
                                          const std::optional<tvx::LibraryEntry>& entry) {
    PeptideChoiceDialog choice(name, parent);
    if (choice.exec() != QDialog::Accepted)
        return std::nullopt;
    // The lookup by name runs only when the caller passed no entry.
    if (choice.choice() == INVENTORY)
        return add_to_inventory(name, parent, entry ? *entry : tvx::library_item_for_name(name));
    if (choice.choice() == WATCHLIST)
        return add_to_watchlist(name, parent);
    // The two buttons set a choice before accepting, so this covers an accept() called from
    // elsewhere.
    return std::nullopt;
}

} // namespace ui
