/*
 * Builds the pieces the card screens and their dialogs share: style sheet text, page headers,
 * scrolling card grids, cards with their buttons, and form fields. The builders hand back raw
 * pointers. Widgets are owned by the parent passed in, while header, summary and button rows have
 * no parent until the caller adds them to a layout. A grid is made once by card_grid, then emptied
 * by reset_grid before each refill with cards or a message. Store actions go through run_or_warn,
 * which turns an exception into a warning and a false result.
 */
#include "ui/common/card_screen.h"

#include "database/database.h"
#include "ui/common/layout_parts.h"
#include "ui/common/prompts.h"

#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace ui {

// A missing value reads as empty text and a value of spaces only trims to nothing, so both give
// the fallback.
QString text_or(const QVariant& value, const QString& fallback) {
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? fallback : text;
}

// The exact type is returned directly; anything else is converted item by item. A value that is
// not a list gives no records, and an item that is not a map becomes an empty record, so the
// positions still match the source list.
db::Records records_of(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<db::Records>())
        return value.value<db::Records>();
    db::Records rows;
    for (const QVariant& item : value.toList())
        rows.append(item.toMap());
    return rows;
}

// When two records carry the same id, the later one's unit wins. A record without an id is stored
// under 0.
QHash<qint64, QString> vial_stock_units(const db::Records& fridge_vials) {
    QHash<qint64, QString> units;
    for (const db::Record& vial : fridge_vials)
        units.insert(vial.value(QStringLiteral("id")).toLongLong(),
                     db::vial_stock_unit(vial.value(QStringLiteral("requires_reconstitution"))));
    return units;
}

QLabel* text_label(const QString& text, const QString& object_name, QWidget* parent, bool wrap) {
    // Cards are rebuilt with the same texts again and again: measure them once.
    auto* label = new TextLabel(text, parent);
    label->setObjectName(object_name);
    label->setWordWrap(wrap);
    return label;
}

// --- Style sheets -----------------------------------------------------------

QString card_frame_style(const QString& card_name) {
    return QStringLiteral(R"(
QFrame#%1 { background-color: #0e1020; border: 1px solid #23284a; border-radius: 18px; }
QFrame#%1:hover { border: 1px solid #00eaff; background-color: #12162b; }
)")
        .arg(card_name);
}

QString card_screen_style(const QString& card_name) {
    // The frame rules already have their name filled in: arg() here applies only to the literal it
    // follows, not to the joined text.
    return card_frame_style(card_name) + QStringLiteral(R"(
QFrame#SummaryCard { background-color: #101326; border: 1px solid #23284a; border-radius: 16px; }
QFrame#%1 QLabel, QFrame#SummaryCard QLabel { background: transparent; }
QPushButton {
    background-color: #171b33; color: #f2f2f2; border: 1px solid #30385f; border-radius: 10px; padding: 7px 10px;
}
QPushButton:hover { border: 1px solid #00eaff; background-color: #1d2444; }
)")
                                             .arg(card_name);
}

// The scope is put before each type because a comma in a style sheet starts a new, independent
// selector. With "QDialog " and the types QLineEdit and QComboBox, %1 becomes "QDialog QLineEdit,
// QDialog QComboBox" and %2 the same pair with ":focus" after each type.
QString form_field_style(const QStringList& types, const QString& scope) {
    QStringList plain;
    QStringList focused;
    for (const QString& type : types) {
        plain << scope + type;
        focused << scope + type + QStringLiteral(":focus");
    }
    return QStringLiteral(R"(
%1 {
    background-color: #111426; color: #f2f2f2; border: 1px solid #30385f; border-radius: 8px; padding: 7px;
}
%2 { border: 1px solid #00eaff; }
)")
        .arg(plain.join(QStringLiteral(", ")), focused.join(QStringLiteral(", ")));
}

QString dialog_button_style(const QString& scope) {
    return QStringLiteral(R"(
%1QPushButton {
    background-color: #171b33; color: #f2f2f2; border: 1px solid #30385f; border-radius: 10px; padding: 8px 12px;
}
%1QPushButton:hover { border: 1px solid #00eaff; background-color: #1d2444; }
)")
        .arg(scope);
}

QString inventory_dialog_style() {
    const QString scope = QStringLiteral("QDialog ");
    return QStringLiteral(R"(
QDialog { background-color: #0b0d1a; color: #f2f2f2; }
QDialog QLabel, QDialog QCheckBox { background: transparent; }
)") +
           form_field_style({QStringLiteral("QLineEdit"), QStringLiteral("QComboBox"), QStringLiteral("QTextEdit"),
                             QStringLiteral("QDateEdit"), QStringLiteral("QSpinBox")},
                            scope) +
           QStringLiteral("QDialog QDateEdit:disabled, QDialog QComboBox:disabled { color: #6b7399; }\n") +
           dialog_button_style(scope);
}

// --- Pages ------------------------------------------------------------------

QVBoxLayout* page_layout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    return layout;
}

// The caller must add header.row to a layout of the page; until then the labels and the button are
// children of the page but nothing places them.
PageHeader page_header(QWidget* page, const QString& title, const QString& subtitle, const QString& button_text,
                       const QString& button_name, int spacing) {
    PageHeader header;
    header.row = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    if (spacing >= 0)
        titles->setSpacing(spacing);
    header.title = text_label(title, QStringLiteral("AppTitle"), page, false);
    header.subtitle = text_label(subtitle, QStringLiteral("Subtitle"), page);
    titles->addWidget(header.title);
    titles->addWidget(header.subtitle);
    header.row->addLayout(titles, 1);
    header.button = new QPushButton(button_text, page);
    header.button->setObjectName(button_name);
    header.button->setMinimumHeight(42);
    // Top alignment keeps the button at its own height; without it the button's cell would be as
    // tall as a subtitle wrapped over several lines.
    header.row->addWidget(header.button, 0, Qt::AlignTop);
    return header;
}

QHBoxLayout* summary_row(const QList<SummaryCard*>& cards, int spacing) {
    auto* row = new QHBoxLayout();
    if (spacing >= 0)
        row->setSpacing(spacing);
    for (SummaryCard* card : cards)
        row->addWidget(card);
    // The stretch takes the spare width, so the cards stay at the left instead of spreading over
    // the row.
    row->addStretch(1);
    return row;
}

// The returned scroll area still has to be added to the page's layout. Parents are chained (page,
// scroll area, host, grid), so deleting the page frees them all.
CardGrid card_grid(QWidget* page, int columns, const QString& scroll_name, const QString& host_name) {
    CardGrid parts;
    parts.scroll = new QScrollArea(page);
    if (!scroll_name.isEmpty())
        parts.scroll->setObjectName(scroll_name);
    parts.scroll->setFrameShape(QFrame::NoFrame);
    // The host follows the viewport's width; without this it would keep its own size and the
    // column stretches would have no spare width to share.
    parts.scroll->setWidgetResizable(true);
    parts.host = new QWidget(parts.scroll);
    if (!host_name.isEmpty())
        parts.host->setObjectName(host_name);
    parts.grid = new QGridLayout(parts.host);
    parts.grid->setContentsMargins(0, 0, 0, 0);
    parts.grid->setSpacing(14);
    for (int column = 0; column < columns; ++column)
        parts.grid->setColumnStretch(column, 1);
    // Must come after the grid is installed on the host: QScrollArea expects the widget to have
    // its layout by then.
    parts.scroll->setWidget(parts.host);
    return parts;
}

void reset_grid(QGridLayout* grid, bool column_stretches) {
    clear_layout(grid);
    // QGridLayout keeps its row count and stretches after its items are gone. Five cards put the
    // stretch on row 3; on a refill with seven, row 3 holds the last card and would still stretch
    // along with the new spare row 4.
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowStretch(row, 0);
    // By default the column stretches stay, which keeps the equal columns set up by card_grid.
    if (!column_stretches)
        return;
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnStretch(column, 0);
}

// Call it on an emptied grid: the label goes into row 0 whatever is already there. The grid must
// be installed on a widget, which becomes the label's parent.
void show_grid_message(QGridLayout* grid, const QString& text, int column_span, Qt::Alignment alignment) {
    grid->addWidget(text_label(text, QStringLiteral("MutedText"), grid->parentWidget()), 0, 0, 1, column_span,
                    alignment);
    // The empty row below takes the spare height, so the message stays at the top.
    grid->setRowStretch(1, 1);
}

// --- Cards ------------------------------------------------------------------

QVBoxLayout* card_layout(QFrame* card, const QString& object_name, int minimum_height, int spacing) {
    card->setObjectName(object_name);
    card->setMinimumHeight(minimum_height);
    // Installs the layout on the card, so the card must not have one yet.
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(spacing);
    return layout;
}

QPushButton* card_button(const QString& text, const QString& object_name, QWidget* parent) {
    auto* button = new TextButton(text, parent);
    button->setObjectName(object_name);
    return button;
}

// The row has no parent of its own; adding it to the card's layout hands it over. Without the
// trailing stretch the buttons share the full width.
QHBoxLayout* card_button_row(const QList<QPushButton*>& buttons, bool trailing_stretch) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    if (trailing_stretch)
        row->addStretch(1);
    return row;
}

// --- Actions ----------------------------------------------------------------

bool run_or_warn(QWidget* parent, const QString& failure_title, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        prompts::warning(parent, failure_title, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

bool has_inventory_to_offer(QWidget* parent, const QString& missing_text) {
    db::Records offered;
    // A failed read must return here: the list would still be empty, and the check below would
    // tell the user to add inventory that may well exist.
    if (!run_or_warn(parent, QStringLiteral("Could not load injectables"),
                     [&offered] { offered = db::get_inventory_peptides(); }))
        return false;
    if (offered.isEmpty()) {
        prompts::information(parent, QStringLiteral("Add Inventory First"), missing_text);
        return false;
    }
    return true;
}

// --- Forms ------------------------------------------------------------------

QFormLayout* scrolling_form(QDialog* dialog, QBoxLayout* layout) {
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("FormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rules name their two widgets because a style sheet also reaches all children: a bare
    // "background: transparent" would strip the form fields of their background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea#FormScroll, QWidget#FormHost { background: transparent; }"));
    auto* host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("FormHost"));
    auto* form = new QFormLayout(host);
    // Room at the right for the scroll bar, when there is one.
    form->setContentsMargins(0, 0, 8, 0);
    scroll->setWidget(host);
    layout->addWidget(scroll, 1);
    return form;
}

// Call it after the rows have been added, since it measures the fields present at that moment.
// Rows without a QLabel in the label column or without a field are left as they are.
void align_form_labels(QFormLayout* form) {
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* label_item = form->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem* field_item = form->itemAt(row, QFormLayout::FieldRole);
        auto* label = label_item ? qobject_cast<QLabel*>(label_item->widget()) : nullptr;
        if (!label || !field_item)
            continue;
        int height = 0;
        if (QWidget* field = field_item->widget()) {
            // A label centred on a tall text box would sit halfway down it, so these labels keep
            // their place at the top.
            if (qobject_cast<QTextEdit*>(field))
                continue;
            // Before the dialog is first shown the style sheet may not be applied yet; polishing
            // first makes the size hint include its padding and border.
            field->ensurePolished();
            height = field->sizeHint().height();
        } else if (field_item->layout()) {
            height = field_item->layout()->sizeHint().height();
        }
        // A minimum rather than a fixed height, so a label that needs more room can still grow.
        label->setMinimumHeight(height);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Only Cancel is connected here. The caller connects the returned save button, so it can check the
// input before accepting the dialog.
QPushButton* add_dialog_buttons(QDialog* dialog, QBoxLayout* layout, const QString& save_text, const QString& save_name,
                                const QString& cancel_name) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(cancel_name);
    auto* save = new QPushButton(save_text, dialog);
    save->setObjectName(save_name);
    // Makes Enter in a single-line field press Save rather than another button.
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return save;
}

QLineEdit* line_field(const QString& object_name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(object_name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

std::optional<double> typed_number(const QString& text) {
    if (text.trimmed().isEmpty())
        return 0.0;
    // NaN stands for "unreadable", since a default of 0 could not be told from a typed 0. "2.5"
    // gives 2.5, while "abc" and "inf" both come back as NaN and end as no value.
    const double value = safe_float(text, std::nan(""));
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QTextEdit* notes_field(QWidget* parent, const QString& object_name, int minimum_height, const QString& placeholder) {
    auto* field = new QTextEdit(parent);
    field->setObjectName(object_name);
    // Pasted text loses its formatting, so the notes hold only plain text.
    field->setAcceptRichText(false);
    field->setMinimumHeight(minimum_height);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace ui
