/*
 * Composes Qt style sheets from templates. Colour names in braces go through themed() once, on a
 * template's first use, and the result stays in a static; the %1 and %2 places are filled on each
 * call. The larger sheets are made by joining the smaller ones, so a change to a shared piece
 * shows in all that include it.
 */
#include "ui/common/screen_styles.h"

#include "styles.h"

namespace ui {

QString card_frame_style(const QString& card_name) {
    static const QString sheet = themed(R"(
QFrame#%1 { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame#%1:hover { border: 1px solid {accent}; background-color: {raised}; }
)");
    // arg() replaces every %1, so the one name fills both the plain and the :hover selector.
    return sheet.arg(card_name);
}

QString card_screen_style(const QString& card_name) {
    static const QString sheet = themed(R"(
QFrame#SummaryCard { background-color: {panel}; border: 1px solid {border}; border-radius: 16px; }
QFrame#%1 QLabel, QFrame#SummaryCard QLabel { background: transparent; }
QPushButton {
    background-color: {control}; color: {text_soft}; border: 1px solid {border_raised}; border-radius: 10px; padding: 7px 10px;
}
QPushButton:hover { border: 1px solid {accent}; background-color: {selection}; }
)");
    return card_frame_style(card_name) + sheet.arg(card_name);
}

QString form_field_style(const QStringList& types, const QString& scope) {
    QStringList plain;
    QStringList focused;
    for (const QString& type : types) {
        // A comma starts a new selector, so each type needs the scope for itself: "QDialog " with
        // QLineEdit and QComboBox gives "QDialog QLineEdit, QDialog QComboBox".
        plain << scope + type;
        focused << scope + type + QStringLiteral(":focus");
    }
    static const QString sheet = themed(R"(
%1 {
    background-color: {input}; color: {text_soft}; border: 1px solid {border_raised}; border-radius: 8px; padding: 7px;
}
%2 { border: 1px solid {accent}; }
)");
    // Both places are filled in one call, so nothing in the first list can be taken for a place
    // marker.
    return sheet.arg(plain.join(QStringLiteral(", ")), focused.join(QStringLiteral(", ")));
}

// The scope stands directly before QPushButton, so an ancestor scope must bring its own trailing
// space.
QString dialog_button_style(const QString& scope) {
    static const QString sheet = themed(R"(
%1QPushButton {
    background-color: {control}; color: {text_soft}; border: 1px solid {border_raised}; border-radius: 10px; padding: 8px 12px;
}
%1QPushButton:hover { border: 1px solid {accent}; background-color: {selection}; }
)");
    return sheet.arg(scope);
}

QString inventory_dialog_style() {
    const QString scope = QStringLiteral("QDialog ");
    static const QString ground = themed(R"(
QDialog { background-color: {dialog}; color: {text_soft}; }
QDialog QLabel, QDialog QCheckBox { background: transparent; }
)");
    static const QString disabled =
        themed("QDialog QDateEdit:disabled, QDialog QComboBox:disabled { color: {disabled}; }\n");
    return ground +
           form_field_style({QStringLiteral("QLineEdit"), QStringLiteral("QComboBox"), QStringLiteral("QTextEdit"),
                             QStringLiteral("QDateEdit"), QStringLiteral("QSpinBox")},
                            scope) +
           disabled + dialog_button_style(scope);
}

} // namespace ui
