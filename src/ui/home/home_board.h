#pragma once

#include "database/connection.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/run_out_forecast.h"
#include "ui/home/home_board_model.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace ui {

// What the Home board's cards and rows need from the board that shows them:
// its model (the schedules and titration steps its last refresh read for every
// card at once, so no card asks the store for itself), a refresh after a dose action,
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

    // What the last refresh read, and what changed since the one before.
    const HomeBoardModel& model() const { return m_model; }

    // The same as the model answers them, for the cards.
    const db::Record* schedule_record(qint64 schedule_id) const { return m_model.schedule_record(schedule_id); }
    const db::Records* titration_steps(qint64 schedule_id) const { return m_model.titration_steps(schedule_id); }
    QString vial_stock_unit(qint64 vial_id) const { return m_model.vial_stock_unit(vial_id); }
    const QHash<qint64, QString>& vial_stock_units() const { return m_model.vial_stock_units(); }
    std::optional<rules::RunOutForecast> run_out_forecast(const db::Record& item) const {
        return m_model.run_out_forecast(item);
    }
    QString run_out_key(const db::Record& item) const { return m_model.run_out_key(item); }

Q_SIGNALS:
    // A refresh is running (after a dose action, on the timer, on a tab change).
    void refreshed();

public Q_SLOTS:
    virtual void refresh() = 0;

protected:
    // True (and the refresh remembered for later) while refreshes must wait.
    bool postpone_refresh();
    HomeBoardModel m_model;
};

// Why the vial an item draws from needs replacing right after a dose, or an
// empty text when it can cover another full dose (or no vial is linked).
QString vial_needs_recon_after_dose(const db::Record& item);

} // namespace ui
