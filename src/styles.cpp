/*
 * Holds the application's look as three style sheet texts and joins them into the one string that
 * is installed at start. Qt parses the joined text as a single sheet, so an unclosed brace in one
 * part can spoil the parts after it. The texts are global QString objects; another file's global
 * initialiser cannot count on them being ready, so they are to be read once main is running.
 */
#include "styles.h"

// The QWidget rule matches every subclass too, so labels also get the near-black background unless
// a screen makes them transparent. Rules with # match object names set in code, and a renamed
// widget silently loses its look. The order of the check box rules matters: hover and checked rank
// equally, so the later one wins and a ticked box keeps its cyan border under the pointer, while
// an empty one turns green. PrimaryButton outranks the plain QPushButton:hover rule by its name,
// so it stays borderless when hovered.
const QString NEON_THEME = QStringLiteral(R"(
QWidget {
    background-color: #05060a;
    color: #f5f7ff;
    font-family: "Segoe UI";
    font-size: 14px;
}
QMainWindow {
    background-color: #05060a;
}
QFrame#HeaderCard, QFrame#PanelCard, QFrame#MetricCard {
    background-color: #0e1020;
    border: 1px solid #23284a;
    border-radius: 18px;
}
QLabel#AppTitle {
    color: #ffffff;
    font-size: 30px;
    font-weight: bold;
}
QLabel#Greeting {
    color: #00eaff;
    font-size: 17px;
    font-weight: bold;
}
QLabel#Subtitle {
    color: #aeb6d9;
    font-size: 13px;
}
QLabel#SectionTitle {
    color: #ff3df2;
    font-size: 18px;
    font-weight: bold;
}
QLabel#CardTitle {
    color: #ffffff;
    font-size: 15px;
    font-weight: bold;
}
QLabel#MutedText {
    color: #aeb6d9;
    font-size: 12px;
}
QLabel#MetricNumber {
    color: #39ff88;
    font-size: 28px;
    font-weight: bold;
}
QPushButton {
    background-color: #12162b;
    color: #ffffff;
    border: 1px solid #2d3565;
    border-radius: 14px;
    padding: 10px 16px;
    font-weight: bold;
}
QPushButton:hover {
    border: 1px solid #00eaff;
    background-color: #161b35;
}
QPushButton#PrimaryButton {
    background-color: #ff3df2;
    color: #05060a;
    border: none;
}
QPushButton#PrimaryButton:hover {
    background-color: #ff73f7;
}
QTabWidget::pane {
    border: 1px solid #23284a;
    border-radius: 14px;
    top: -1px;
}
QTabBar::tab {
    background-color: #0e1020;
    color: #aeb6d9;
    padding: 11px 18px;
    border: 1px solid #23284a;
    border-top-left-radius: 12px;
    border-top-right-radius: 12px;
    margin-right: 4px;
    font-weight: bold;
}
QTabBar::tab:selected {
    color: #ffffff;
    border-bottom: 2px solid #00eaff;
}
QLineEdit, QComboBox, QTextEdit {
    background-color: #0b0d18;
    color: #ffffff;
    border: 1px solid #23284a;
    border-radius: 12px;
    padding: 8px;
}
QLineEdit:focus, QComboBox:focus, QTextEdit:focus {
    border: 1px solid #00eaff;
}
QCheckBox {
    color: #f5f7ff;
    spacing: 8px;
    font-weight: bold;
}
QCheckBox::indicator {
    width: 18px;
    height: 18px;
    border: 2px solid #00eaff;
    border-radius: 4px;
    background-color: #0b0d18;
}
QCheckBox::indicator:hover {
    border: 2px solid #39ff88;
}
QCheckBox::indicator:checked {
    background-color: #00eaff;
    border: 2px solid #00eaff;
}
QCheckBox::indicator:unchecked {
    background-color: #0b0d18;
}
)");

// A thin dark track with a rounded handle that lights up cyan under the pointer,
// and no arrow buttons, vertical and horizontal alike.
const QString SCROLL_BAR_STYLE = QStringLiteral(R"(
QScrollBar:vertical {
    background: #0b0d18;
    width: 10px;
    margin: 0;
    border: none;
}
QScrollBar:horizontal {
    background: #0b0d18;
    height: 10px;
    margin: 0;
    border: none;
}
QScrollBar::handle:vertical {
    background: #2d3565;
    border-radius: 5px;
    min-height: 32px;
}
QScrollBar::handle:horizontal {
    background: #2d3565;
    border-radius: 5px;
    min-width: 32px;
}
QScrollBar::handle:hover {
    background: #00eaff;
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
const QString COMBO_POPUP_STYLE = QStringLiteral(R"(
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
QComboBoxPrivateContainer {
    background-color: #0e1020;
    border: 1px solid #30385f;
    border-radius: 0;
    padding: 0;
    margin: 0;
}
QComboBox QAbstractItemView {
    background-color: #0e1020;
    color: #f2f2f2;
    border: none;
    outline: 0;
    padding: 0;
    margin: 0;
    selection-background-color: #1d2444;
    selection-color: #00eaff;
}
QComboBox QAbstractItemView::item {
    min-height: 24px;
    padding: 2px 8px;
}
)");

QString application_style_sheet() {
    // The order decides ties: of two equally specific rules that set the same property, the later
    // text wins. Properties set in only one of them add up, so the combo box keeps the border and
    // padding of NEON_THEME when COMBO_POPUP_STYLE adds its own QComboBox rule.
    return NEON_THEME + SCROLL_BAR_STYLE + COMBO_POPUP_STYLE;
}
