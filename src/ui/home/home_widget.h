#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"
#include "ui/home/home_board.h"
#include "ui/home/home_column.h"
#include "rules/board_times.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QResizeEvent;
class QShowEvent;
class QTimer;
class QVBoxLayout;

namespace ui {

class HomeWidget : public HomeBoard {
    Q_OBJECT
public:
    // How the first refresh builds the cards: all before it returns, or those
    // of the first screen at once and the rest in the event loop's next pass,
    // after the first frame (the program's start, which should show its window quickly).
    enum class FirstBuild { AllCards, FirstScreenFirst };

    explicit HomeWidget(std::function<void()> open_setup_wizard = {}, QWidget* parent = nullptr,
                        FirstBuild first_build = FirstBuild::AllCards);
    ~HomeWidget() override;

    // Cards of the first refresh not built yet (FirstScreenFirst).
    int cards_still_to_build() const;
    // What a card for this item of the last read is built from.
    HomeCardInput card_input(const db::Record& item) const;

    // "today", "yesterday" or "tomorrow".
    QString mode() const { return m_mode; }
    bool compact_view() const { return m_compact; }
    // The viewed day as ISO text, computed from the clock at each call.
    QString target_date() const;
    QString greeting_text() const;

    // A line of the program's own shown first among the alerts until it is
    // replaced or cleared (the daily backup could not be written); empty clears it.
    void set_notice_line(const QString& line);
    QString notice_line() const { return m_notice_line; }

    void update_progress_panel(const db::Records& items, const QString& label);
    void update_alert_panel();

    // What the header, the progress panel and the alerts show now.
    QString title_text() const;
    QString subtitle_text() const;
    QString greeting_line() const;
    QString progress_line() const;
    int progress_percent() const;
    QString progress_bar_text() const;
    QString completion_message() const;
    QStringList alert_lines() const;
    bool alerts_shown() const;

public Q_SLOTS:
    void refresh() override;
    void refresh_current_tab();
    void set_mode(const QString& mode);
    void set_compact_view(bool on);
    void open_setup_wizard();
    void log_any_dose();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The refresh itself: reads everything, then shows what changed; throws
    // what a read threw, before anything shown has changed.
    void read_and_show();
    void show_progress(const db::Records& items, const QString& label, const QString& greeting);
    void build_welcome_panel();
    QStringList read_alert_lines() const;
    QStringList read_alert_lines(const db::Records& fridge_vials, const db::Records& schedules) const;
    // False when the panel already showed these lines (nothing touched).
    bool show_alert_lines(const QStringList& alerts);
    void place_header_buttons();
    void show_taken_slots_as_scheduled(db::Records& items) const;
    QString day_label() const;

    // What the board's columns were last built from: a refresh that reads the
    // same leaves them standing, and one after a dose action rebuilds only the
    // column it changed.
    struct BoardShape {
        QString day;
        bool compact = false;
        bool welcome = false;
        QStringList people;
        QHash<qint64, QString> vial_units;
        bool operator==(const BoardShape&) const = default;
    };
    struct ShownColumn {
        QPointer<QWidget> widget;
        QList<HomeCardInput> cards;
    };

    std::function<void()> m_open_setup_wizard;
    QString m_notice_line;
    BoardShape m_shape;
    QList<ShownColumn> m_columns;
    QString m_shown_mode;
    QString m_mode = QStringLiteral("today");
    // Keyed on the viewed day and the view besides the store and today.
    ReadMemo m_memo;
    // Cards per column the next refresh builds at once (-1: all of them).
    int m_cards_at_once = -1;
    void build_pending_cards();
    bool m_compact = false;

    QGridLayout* m_header = nullptr;
    QHBoxLayout* m_header_buttons = nullptr;
    bool m_header_buttons_below = false;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_yesterday = nullptr;
    QPushButton* m_today = nullptr;
    QPushButton* m_tomorrow = nullptr;
    QPushButton* m_glance = nullptr;
    QPushButton* m_wizard = nullptr;
    QPushButton* m_log_dose = nullptr;
    QLabel* m_greeting = nullptr;
    QLabel* m_progress_line = nullptr;
    QProgressBar* m_progress_bar = nullptr;
    QLabel* m_completion = nullptr;
    QFrame* m_alert_panel = nullptr;
    QVBoxLayout* m_alert_rows = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_board_row = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace ui
