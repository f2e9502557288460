#pragma once

#include "rules/run_out_forecast.h"

#include <optional>

class QLabel;
class QWidget;

// The run-out forecast as the inventory screens and the Home board show it
// (the forecast itself is rules::run_out_forecast and its neighbours).
namespace ui {

// The forecast line as a muted label, amber under a week; null without a forecast.
QLabel* forecast_label(const std::optional<rules::RunOutForecast>& forecast, QWidget* parent);

} // namespace ui
