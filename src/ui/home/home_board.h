#pragma once

#include "database/connection.h"
#include "ui/common/run_out_forecast.h"
#include "ui/common/refresh_hold.h"
#include "rules/run_out_forecast.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace ui {

// What the Home board's cards and rows need from the board that shows them:
// the schedules and titration steps its last refresh read for every card at
// once (so no card asks the store for itself), a refresh after a dose action,
// and a hold that keeps the board standing while a card's dialog is open.
// Cards include this, never the board's own header, so the dependency runs
// from the board to its cards only.
class HomeBoard : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Keeps the board standing while a dialog opened from a card, a row or the
    // header is open: a refresh asked for meanwhile (the timer, a tab change, the
    // window coming back) runs once the last hold is released, so the dialog and
    // the card that opened it outlive the dialog's own event loop.
    using RefreshHold = ui::RefreshHold;
    static bool refresh_held() { return ui::refresh_must_wait(); }

    // The active schedule with this id as the last refresh read it, or null.
    const db::Record* schedule_record(qint64 schedule_id) const;
    // Its titration steps, or null when the last refresh did not read them.
    const db::Records* titration_steps(qint64 schedule_id) const;
    // The unit the fridge vial's stock is counted in ("mg" or "ml"), as the
    // last refresh read it; "mg" for a vial it did not read.
    QString vial_stock_unit(qint64 vial_id) const;
    const QHash<qint64, QString>& vial_stock_units() const { return m_vial_units; }

    // How long the stock an item's schedule draws from lasts at every active
    // schedule the last refresh read, or nothing.
    std::optional<rules::RunOutForecast> run_out_forecast(const db::Record& item) const;
    // That forecast as the line its card shows, with " !" when it is short (a
    // card shows another line whenever this changes); empty for none.
    QString run_out_key(const db::Record& item) const;

Q_SIGNALS:
    // A refresh is running (after a dose action, on the timer, on a tab change).
    void refreshed();

public Q_SLOTS:
    virtual void refresh() = 0;

protected:
    // True (and the refresh remembered for later) while refreshes must wait.
    bool postpone_refresh();
    void set_schedules(const db::Records& schedules);
    void set_titration_steps(QHash<qint64, db::Records> steps);
    void set_fridge_vials(const db::Records& vials);

private:
    QHash<qint64, db::Record> m_schedules;
    // The same schedules by the stock they draw from: a card's forecast needs only its own.
    rules::SchedulesByStock m_schedules_by_stock;
    // Forecasts worked out since the last read, by what they depend on (every
    // card on one vial has the same).
    struct Forecast {
        std::optional<rules::RunOutForecast> forecast;
        QString key;
    };
    const Forecast& forecast_of(const db::Record& item) const;
    mutable QHash<QByteArray, Forecast> m_forecasts;
    mutable QDate m_forecast_day; // the day the kept forecasts count from
    QHash<qint64, db::Records> m_steps;
    bool m_steps_loaded = false;
    QHash<qint64, QString> m_vial_units;
    QHash<qint64, QVariant> m_vial_flags; // each vial's compound's requires_reconstitution
};

// A taken slot (the store keeps it in 24-hour form) as the schedule's own
// times write it ("20:00" of "8:00 AM, 8:00 PM" is "8:00 PM"); a slot the
// schedule no longer has is written in the same 12-hour form.
QString slot_as_scheduled(const QString& slot, const QString& schedule_times);

// Why the vial an item draws from needs replacing right after a dose, or an
// empty text when it can cover another full dose (or no vial is linked).
QString vial_needs_recon_after_dose(const db::Record& item);

} // namespace ui
