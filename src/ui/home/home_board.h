#pragma once

#include "database/connection.h"
#include "ui/common/run_out_forecast.h"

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

    // Keeps the board from being rebuilt while a dialog opened from a card, a
    // row or the header is open: a refresh asked for meanwhile (the timer, a tab
    // change, the window coming back) runs once the last hold is released, so the
    // dialog and the card that opened it outlive the dialog's own event loop.
    class RefreshHold {
    public:
        RefreshHold() = default;
        explicit RefreshHold(HomeBoard* board);
        RefreshHold(RefreshHold&& other) noexcept;
        RefreshHold(const RefreshHold&) = delete;
        RefreshHold& operator=(const RefreshHold&) = delete;
        RefreshHold& operator=(RefreshHold&&) = delete;
        ~RefreshHold();

    private:
        QPointer<HomeBoard> m_board;
    };
    [[nodiscard]] RefreshHold hold_refresh() { return RefreshHold(this); }
    bool refresh_held() const { return m_holds > 0; }

    // The active schedule with this id as the last refresh read it, or null.
    const db::Record* schedule_record(qint64 schedule_id) const;
    // Its titration steps, or null when the last refresh did not read them.
    const db::Records* titration_steps(qint64 schedule_id) const;
    // How long the stock an item's schedule draws from lasts at every active
    // schedule the last refresh read, or nothing.
    std::optional<RunOutForecast> run_out_forecast(const db::Record& item) const;

Q_SIGNALS:
    // A refresh is running (after a dose action, on the timer, on a tab change).
    void refreshed();

public Q_SLOTS:
    virtual void refresh() = 0;

protected:
    // True (and the refresh remembered for later) while a hold is in place.
    bool postpone_refresh();
    void set_schedules(const db::Records& schedules);
    void set_titration_steps(QHash<qint64, db::Records> steps);

private:
    void release_hold();

    int m_holds = 0;
    bool m_refresh_pending = false;
    QHash<qint64, db::Record> m_schedules;
    QHash<qint64, db::Records> m_steps;
    bool m_steps_loaded = false;
};

// Why the vial an item draws from needs replacing right after a dose, or an
// empty text when it can cover another full dose (or no vial is linked).
QString vial_needs_recon_after_dose(const db::Record& item);

} // namespace ui
