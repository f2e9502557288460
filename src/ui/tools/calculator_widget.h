#include "rules/calculator_formulas.h"
#pragma once

#include <QWidget>

class QTabWidget;

namespace ui {

class ConversionRefTab;
class DaysSupplyTab;
class DoseToUnitsTab;
class ReconVolumeTab;
class SavedCalcsTab;
class UnitsToDosetab;

// The calculators screen: four calculators, the converter and the saved results.
class CalculatorWidget : public QWidget {
    Q_OBJECT
public:
    explicit CalculatorWidget(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    DoseToUnitsTab* dose_to_units() const { return m_dose_to_units; }
    UnitsToDosetab* units_to_dose() const { return m_units_to_dose; }
    DaysSupplyTab* days_supply() const { return m_days_supply; }
    ReconVolumeTab* recon_volume() const { return m_recon_volume; }
    ConversionRefTab* conversions() const { return m_conversions; }
    SavedCalcsTab* saved_calcs() const { return m_saved; }

public Q_SLOTS:
    // Only the saved list reads the store; the calculators keep what was typed.
    void refresh();

private Q_SLOTS:
    void _on_tab_changed(int index);

private:
    QTabWidget* m_tabs = nullptr;
    DoseToUnitsTab* m_dose_to_units = nullptr;
    UnitsToDosetab* m_units_to_dose = nullptr;
    DaysSupplyTab* m_days_supply = nullptr;
    ReconVolumeTab* m_recon_volume = nullptr;
    ConversionRefTab* m_conversions = nullptr;
    SavedCalcsTab* m_saved = nullptr;
};

} // namespace ui
