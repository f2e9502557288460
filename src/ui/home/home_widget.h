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

class QBoxLayout;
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
    // Which cards a board builds: those in or near the visible part of the
    // board (the rest hold placeholders of their height and are built as the
    // user scrolls to them) once it is shown, and until then either every card
    // (a board used before or without being shown shows everything) or none
    // (the program's start: the first frame builds the first screen's).
    enum class FirstBuild { AllCards, FirstScreenFirst };

    explicit HomeWidget(std::function<void()> open_setup_wizard = {}, QWidget* parent = nullptr,
                        FirstBuild first_build = FirstBuild::AllCards);
    ~HomeWidget() override;

    // Cards in or near the visible part of the board not built yet (they are
    // on their way, in slices of the event loop).
    int cards_still_to_build() const;
    // No card's place holds a guessed height any more (all measured).
    bool heights_settled() const;
    // Builds every card of the board now (for tests that look at all of them).
    void ensure_all_built();
    // What a card for this item of the last read is built from.
    HomeCardInput card_input(const db::Record& item) const { return m_model.card_input(item); }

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
    // Every alert line, and those the panel lists (the rest open from its "more" button).
    QStringList alert_lines() const;
    QStringList shown_alert_lines() const;
    QPushButton* more_alerts_button() const;
    // The panel lists this many alert lines at most.
    static constexpr int ALERT_LINES_SHOWN = 4;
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
    // Progress and alerts side by side on a wide page, one under the other on
    // a narrow one; the progress to one line in a short window.
    void place_panels();
    static constexpr int PANELS_SIDE_BY_SIDE_WIDTH = 960;
    static constexpr int SHORT_WINDOW_HEIGHT = 700;
    void place_progress(bool one_line);
    QString day_label() const;

    // Builds the cards in view at once and those near it in slices of the
    // event loop, then measures the cards whose height is still a guess.
    void build_near_view(bool in_view_only = false);
    // Moves the view by how much the content above it grew, so that what the
    // user sees stays where it was.
    void keep_still(int grew_above);
    bool builds_lazily() const;
    // Takes every column (or the welcome panel) off the board; those of a
    // shown board are deleted by delete_dropped() in the next turn.
    void drop_columns();
    void delete_dropped();

    std::function<void()> m_open_setup_wizard;
    QString m_notice_line;
    QList<QPointer<PersonColumn>> m_columns;
    CardHeights m_heights;
    QString m_shown_mode;
    QString m_mode = QStringLiteral("today");
    // Keyed on the viewed day and the view besides the store and today.
    ReadMemo m_memo;
    FirstBuild m_first_build = FirstBuild::AllCards;
    bool m_shown_once = false;
    bool m_building = false;
    bool m_build_after_refresh = false;
    // The next slice of cards to build.
    QTimer* m_build_timer = nullptr;
    QList<QPointer<QWidget>> m_dropped;
    QTimer* m_drop_timer = nullptr;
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
    QPushButton* m_more_alerts = nullptr;
    QStringList m_alerts;
    QBoxLayout* m_panels = nullptr;
    QGridLayout* m_progress_grid = nullptr;
    bool m_progress_one_line = false;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_board_row = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace ui
