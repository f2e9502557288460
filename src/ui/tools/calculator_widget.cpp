/*
 * Builds the calculators screen: a title, a tab widget with six pages and a warning line below it.
 * The constructor creates the pages and keeps a pointer to each, which the getters in the header
 * hand out. Both refresh() and a change of tab end in _on_tab_changed, which reloads the saved
 * results when their page is the current one. The other pages are left alone, so a refresh does
 * not disturb what was typed there.
 */
#include "ui/tools/calculator_widget.h"

#include "styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/measured_tabs.h"
#include "ui/tools/calculator_reference.h"
#include "ui/tools/calculator_saved.h"
#include "ui/tools/calculator_tabs.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// Names in braces such as {card} and {accent} are placeholders that themed() has to fill in before
// Qt parses the sheet. The rules match by object name, so a widget renamed in code loses its look
// without any error.
const QString CALCULATOR_STYLE = themed(R"(
QScrollArea#CalcScroll, QWidget#CalcColumn { background: transparent; }
QFrame#CalcCard, QFrame#RefCard {
    background-color: {card};
    border: 1px solid {border};
    border-radius: 18px;
}
QFrame#ResultCard {
    background-color: {sunken};
    border: 1px solid {border};
    border-radius: 12px;
}
QFrame#SavedCard {
    background-color: {card};
    border: 1px solid {border};
    border-radius: 14px;
}
QFrame#SavedCard:hover { border: 1px solid {accent}; }
QFrame#CalcCard QLabel, QFrame#RefCard QLabel, QFrame#ResultCard QLabel, QFrame#SavedCard QLabel {
    background: transparent;
    border: none;
}
QFrame#RefRule { background-color: {rule}; border: none; }
QLabel#BigResult { color: {success}; font-size: 34px; font-weight: 900; }
QLabel#CalcTitle { color: {bright}; font-size: 18px; font-weight: 900; }
QLabel#CalcSubtitle, QLabel#MutedText, QLabel#ResultDetail { color: {muted}; font-size: 13px; }
QLabel#RefHeader { color: {accent}; font-size: 13px; font-weight: bold; }
QLabel#SyringeWarning { color: {warning}; font-size: 13px; font-weight: bold; }
QLabel#CalcNotice {
    color: {warning};
    background-color: {warning_panel};
    border: 1px solid {warning};
    border-radius: 10px;
    padding: 8px 14px;
    font-size: 13px;
}
QPushButton#AccentBtn { background-color: {accent}; color: {background}; border: none; }
QPushButton#AccentBtn:hover { background-color: {accent_hover}; }
QPushButton#AccentBtn:disabled { background-color: {accent_disabled}; color: {accent_disabled_text}; }
QPushButton#DangerBtn {
    background-color: {danger_button};
    color: {danger};
    border: 1px solid {danger_border};
    padding: 8px 0;
}
QPushButton#DangerBtn:hover { background-color: {danger_hover}; }
QSpinBox {
    background-color: {field};
    color: {bright};
    border: 1px solid {border};
    border-radius: 12px;
    padding: 7px 10px;
}
QSpinBox:focus { border: 1px solid {accent}; }
QTabWidget#CalcTabs::pane { border: none; }
QTabWidget#CalcTabs QTabBar::tab {
    border-radius: 12px;
    margin-right: 4px;
    margin-bottom: 6px;
    padding: 9px 10px;
}
QTabWidget#CalcTabs QTabBar::tab:selected {
    background-color: {accent};
    color: {background};
    border: 1px solid {accent};
}
)");

} // namespace

CalculatorWidget::CalculatorWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CalculatorWidget"));
    setStyleSheet(CALCULATOR_STYLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(text_label(QStringLiteral("🧮 Calculations"), QStringLiteral("AppTitle"), this, false));
    layout->addWidget(text_label(QStringLiteral("Dose calculators, reverse lookups, days supply, recon helper, unit "
                                                "converter, and saved results."),
                                 QStringLiteral("Subtitle"), this));

    // The local variable keeps the type TabWidget because page_parent() is called through it;
    // m_tabs holds the same object as a QTabWidget.
    auto* tabs = new TabWidget(this);
    m_tabs = tabs;
    m_tabs->setObjectName(QStringLiteral("CalcTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->tabBar()->setDrawBase(false);
    m_dose_to_units = new DoseToUnitsTab(tabs->page_parent());
    m_units_to_dose = new UnitsToDosetab(tabs->page_parent());
    m_days_supply = new DaysSupplyTab(tabs->page_parent());
    m_recon_volume = new ReconVolumeTab(tabs->page_parent());
    m_conversions = new ConversionRefTab(tabs->page_parent());
    m_saved = new SavedCalcsTab(tabs->page_parent());
    // addTab puts the page under the tab widget, which then owns it. The order here is the order
    // on screen; this class finds the saved page by pointer, so tabs can be moved without changing
    // the slot.
    m_tabs->addTab(m_dose_to_units, QStringLiteral("💉 Dose → Units"));
    m_tabs->addTab(m_units_to_dose, QStringLiteral("🔁 Units → Dose"));
    m_tabs->addTab(m_days_supply, QStringLiteral("📅 Days Supply"));
    m_tabs->addTab(m_recon_volume, QStringLiteral("💧 Recon Volume"));
    m_tabs->addTab(m_conversions, QStringLiteral("📐 Conversions"));
    m_tabs->addTab(m_saved, QStringLiteral("💾 Saved Calcs"));
    // Stretch 1 gives the tabs the spare height, so the notice below stays at the bottom edge.
    layout->addWidget(m_tabs, 1);

    auto* notice = text_label(
        QStringLiteral("⚠ Always independently verify calculations before preparing or administering any compound."),
        QStringLiteral("CalcNotice"), this);
    notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(notice);

    // Connected after the pages are added, because QTabWidget already emits currentChanged when
    // its first tab becomes current.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CalculatorWidget::_on_tab_changed);
}

// With another tab in front this does nothing: the saved list is read when the user switches to
// it.
void CalculatorWidget::refresh() {
    _on_tab_changed(m_tabs->currentIndex());
}

void CalculatorWidget::_on_tab_changed(int index) {
    // Index 0 gives the dose page, so nothing happens; index 5 gives m_saved, which reloads. For
    // -1, no current tab, widget() returns null and the test fails.
    if (m_tabs->widget(index) == m_saved)
        m_saved->refresh();
}

} // namespace ui
