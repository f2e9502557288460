/*
 * Builds the forecast line as a wrapping TextLabel, so measuring its text goes through the shared
 * size cache.
 */
#include "ui/common/run_out_forecast.h"

#include "ui/common/text_measure.h"
#include "styles.h"
#include "rules/run_out_forecast.h"

#include <QLabel>

namespace ui {

namespace {

const QString SHORT_STYLE = themed("color: {warning};");

} // namespace

QLabel* forecast_label(const std::optional<rules::RunOutForecast>& forecast, QWidget* parent) {
    // Callers must check for null before adding the result to a layout.
    if (!forecast)
        return nullptr;
    auto* label = new TextLabel(rules::forecast_text(*forecast), parent);
    label->setObjectName(QStringLiteral("MutedText"));
    label->setWordWrap(true);
    if (forecast->is_short())
        label->setStyleSheet(SHORT_STYLE);
    return label;
}

} // namespace ui
