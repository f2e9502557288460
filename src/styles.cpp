/*
 * Turns palette entries into style-sheet text and builds the application's sheets from it. The
 * three sheet constants each pass once through themed(), which swaps every {name} for the css() of
 * its entry in palette::ALL, and application_style_sheet() joins the results. This happens during
 * static initialisation: palette::ALL is constexpr and already there, but code in another source
 * file that runs before main() may find the constants still empty, and an exception from themed()
 * at that stage ends the program.
 */
#include "styles.h"

#include <stdexcept>

// An opaque colour is padded with zeros to six hex digits: 0x05060a gives "#05060a", where the
// bare number would have only five.
QString palette::Colour::css() const {
    if (alpha == 255)
        return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
    // Alpha stays on the 0 to 255 scale: accent_wash, 0x00eaff with alpha 20, gives "rgba(0, 234,
    // 255, 20)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg((rgb >> 16) & 0xff)
        .arg((rgb >> 8) & 0xff)
        .arg(rgb & 0xff)
        .arg(alpha);
}

namespace {

// A capital or a hyphen ends the name. "{Card}" is therefore copied as plain text, while "{cardX}"
// stops at the X and makes themed() throw.
bool is_name_char(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('_');
}

} // namespace

// A placeholder is "{" a lower-case name "}"; the braces of style rules always
// have a space or a line break inside, so they are left alone.
QString themed(QAnyStringView sheet) {
    const QString in = sheet.toString();
    QString out;
    out.reserve(in.size());
    qsizetype i = 0;
    while (i < in.size()) {
        // end stays at i + 1 unless a brace is directly followed by a name character, which is the
        // test for a placeholder below. Ordinary characters, a brace before a line break and an
        // empty "{}" are thus copied. A rule written tight, such as "{color: red}", counts as a
        // placeholder and throws.
        qsizetype end = i + 1;
        if (in[i] == QLatin1Char('{')) {
            while (end < in.size() && is_name_char(in[end]))
                ++end;
        }
        if (end > i + 1) {
            // The length is tested first so that in[end] is not read past a sheet that stops
            // inside a name.
            if (end == in.size() || in[end] != QLatin1Char('}'))
                throw std::invalid_argument("unclosed palette name in " + in.mid(i, 40).toStdString());
            // For "{card}" at i = 0 the scan stops with end = 5, so this takes four characters
            // from 1, and i then moves to 6, behind the closing brace.
            const QString name = in.mid(i + 1, end - i - 1);
            const palette::Colour* found = nullptr;
            // Whole names are compared, so {accent} does not pick up accent_hover. With two equal
            // names the last would count here but the first in palette::named(), so names must
            // stay unique.
            for (const palette::Colour& colour : palette::ALL)
                if (QLatin1String(colour.name.data(), qsizetype(colour.name.size())) == name)
                    found = &colour;
            if (!found)
                throw std::invalid_argument("no palette colour named " + name.toStdString());
            out += found->css();
            i = end + 1;
        } else {
            out += in[i];
            ++i;
        }
    }
    return out;
}

// The plain QWidget rule is the base, and rules with an object name after # override it by being
// more specific. Between equally specific rules the later one wins: the indicator's :checked rule
// stands after :hover, so a ticked box keeps the accent border under the pointer.
const QString NEON_THEME = themed(R"(
QWidget {
    background-color: {background};
    color: {text};
    font-family: "Segoe UI";
    font-size: 14px;
}
QMainWindow {
    background-color: {background};
}
QFrame#HeaderCard, QFrame#PanelCard, QFrame#MetricCard {
    background-color: {card};
    border: 1px solid {border};
    border-radius: 18px;
}
QLabel#AppTitle {
    color: {bright};
    font-size: 30px;
    font-weight: bold;
}
QLabel#Greeting {
    color: {accent};
    font-size: 17px;
    font-weight: bold;
}
QLabel#Subtitle {
    color: {muted};
    font-size: 13px;
}
QLabel#SectionTitle {
    color: {primary};
    font-size: 18px;
    font-weight: bold;
}
QLabel#CardTitle {
    color: {bright};
    font-size: 15px;
    font-weight: bold;
}
QLabel#MutedText {
    color: {muted};
    font-size: 12px;
}
QLabel#MetricNumber {
    color: {success};
    font-size: 28px;
    font-weight: bold;
}
QPushButton {
    background-color: {raised};
    color: {bright};
    border: 1px solid {button_border};
    border-radius: 14px;
    padding: 10px 16px;
    font-weight: bold;
}
QPushButton:hover {
    border: 1px solid {accent};
    background-color: {button_hover};
}
QPushButton#PrimaryButton {
    background-color: {primary};
    color: {background};
    border: none;
}
QPushButton#PrimaryButton:hover {
    background-color: {primary_hover};
}
QTabWidget::pane {
    border: 1px solid {border};
    border-radius: 14px;
    top: -1px;
}
QTabBar::tab {
    background-color: {card};
    color: {muted};
    padding: 11px 18px;
    border: 1px solid {border};
    border-top-left-radius: 12px;
    border-top-right-radius: 12px;
    margin-right: 4px;
    font-weight: bold;
}
QTabBar::tab:selected {
    color: {bright};
    border-bottom: 2px solid {accent};
}
QLineEdit, QComboBox, QTextEdit {
    background-color: {field};
    color: {bright};
    border: 1px solid {border};
    border-radius: 12px;
    padding: 8px;
}
QLineEdit:focus, QComboBox:focus, QTextEdit:focus {
    border: 1px solid {accent};
}
QCheckBox {
    color: {text};
    spacing: 8px;
    font-weight: bold;
}
QCheckBox::indicator {
    width: 18px;
    height: 18px;
    border: 2px solid {accent};
    border-radius: 4px;
    background-color: {field};
}
QCheckBox::indicator:hover {
    border: 2px solid {success};
}
QCheckBox::indicator:checked {
    background-color: {accent};
    border: 2px solid {accent};
    image: url(:/theme/check.png);
}
QCheckBox::indicator:checked:disabled {
    background-color: {accent_disabled};
    border: 2px solid {accent_disabled};
    image: url(:/theme/check_disabled.png);
}
QCheckBox::indicator:unchecked {
    background-color: {field};
}
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    width: 18px;
    border: none;
    background: transparent;
}
QAbstractSpinBox::up-arrow {
    image: url(:/theme/arrow_up.png);
    width: 10px;
    height: 6px;
}
QAbstractSpinBox::down-arrow {
    image: url(:/theme/arrow_down.png);
    width: 10px;
    height: 6px;
}
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off {
    image: url(:/theme/arrow_up_disabled.png);
}
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off {
    image: url(:/theme/arrow_down_disabled.png);
}
QDateTimeEdit::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 22px;
    border: none;
    background: transparent;
}
)");

// A thin dark track with a rounded handle that lights up cyan under the pointer,
// and no arrow buttons, vertical and horizontal alike.
const QString SCROLL_BAR_STYLE = themed(R"(
QScrollBar:vertical {
    background: {field};
    width: 10px;
    margin: 0;
    border: none;
}
QScrollBar:horizontal {
    background: {field};
    height: 10px;
    margin: 0;
    border: none;
}
QScrollBar::handle:vertical {
    background: {button_border};
    border-radius: 5px;
    min-height: 32px;
}
QScrollBar::handle:horizontal {
    background: {button_border};
    border-radius: 5px;
    min-width: 32px;
}
QScrollBar::handle:hover {
    background: {accent};
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0;
    height: 0;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
)");

// The pop-up list fills its frame (no light bands above and below it), its
// separators show, and the drop-down button leaves the rounded border alone.
const QString COMBO_POPUP_STYLE = themed(R"(
QComboBox {
    combobox-popup: 0;
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 22px;
    border: none;
    background: transparent;
}
QComboBox::down-arrow {
    image: url(:/theme/arrow_down.png);
    width: 10px;
    height: 6px;
}
QComboBox::down-arrow:disabled {
    image: url(:/theme/arrow_down_disabled.png);
}
QComboBoxPrivateContainer {
    background-color: {card};
    border: 1px solid {border_raised};
    border-radius: 0;
    padding: 0;
    margin: 0;
}
QComboBox QAbstractItemView {
    background-color: {card};
    color: {text_soft};
    border: none;
    outline: 0;
    padding: 0;
    margin: 0;
    selection-background-color: {selection};
    selection-color: {accent};
}
QComboBox QAbstractItemView::item {
    min-height: 24px;
    padding: 2px 8px;
}
)");

// The order matters, because a later rule wins over an equally specific earlier one. Properties it
// leaves out survive: the QComboBox rule in COMBO_POPUP_STYLE sets only combobox-popup and keeps
// the colours and border from NEON_THEME.
QString application_style_sheet() {
    return NEON_THEME + SCROLL_BAR_STYLE + COMBO_POPUP_STYLE;
}
