#pragma once

#include "database/connection.h"
#include "ui/home/home_board.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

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

// A time-of-day section of a person's column.
struct HomeSection {
    QString key;
    QString title;
};
// Morning, Mid-Day, Night, No Schedule, in display order.
extern const QList<HomeSection> HOME_SECTIONS;

// Minutes after midnight of an item's (first) dose time, or 9999 when it has
// none or it cannot be read.
int dose_time_sort_value(const db::Record& item);
// The key of the section an item belongs to.
QString dose_time_section(const db::Record& item);

// What a Home card shows comes from these: its board item, its schedule as
// the board read it, its titration steps, and its run-out line (which depends
// on every schedule drawing from its vial). Equal inputs, equal cards.
struct HomeCardInput {
    db::Record item;
    db::Record schedule;
    db::Records steps;
    bool steps_read = false;
    QString forecast;
    bool operator==(const HomeCardInput&) const = default;
};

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
    BoardShape m_shape;
    QList<ShownColumn> m_columns;
    QString m_shown_mode;
    QString m_mode = QStringLiteral("today");
    // What the last complete read saw: the store's version, the days and the view.
    struct ReadPoint {
        db::StoreVersion version;
        QString day;
        QString today;
        QString mode;
        bool compact = false;
        bool operator==(const ReadPoint&) const = default;
    };
    std::optional<ReadPoint> m_last_read;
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

// One person's column: name, counts and the four time-of-day sections.
class PersonColumn : public QFrame {
    Q_OBJECT
public:
    // Builds the first `build_now` cards (all when negative) and the rest in
    // the event loop's next pass.
    PersonColumn(const QString& name, const QList<HomeCardInput>& cards, HomeWidget* board, const QString& viewed_day,
                 bool compact, QWidget* parent = nullptr, int build_now = -1);

    // Shows these cards instead, keeping every card built from the same
    // input; false (and nothing changed) while cards of the first build are
    // still to come.
    bool update_cards(const QList<HomeCardInput>& cards);

    // Items of one section in display order.
    static db::Records ordered_section_items(const db::Records& items, const QString& section_key);
    // The same as positions in `items`.
    static QList<int> ordered_section_indices(const db::Records& items, const QString& section_key);

    int cards_still_to_build() const { return static_cast<int>(m_pending.size()); }
    // Builds the cards left for later.
    void build_pending();

private:
    struct ShownCard {
        HomeCardInput input;
        QPointer<QWidget> widget;
    };
    struct Pending {
        HomeCardInput input;
        QString section_key;
        // What the card goes before: the next section's header (or the end).
        QPointer<QWidget> before;
    };

    void fill(const QList<HomeCardInput>& cards, int build_now);
    QWidget* make_card(const db::Record& item, const QString& section_key);

    HomeWidget* m_board = nullptr;
    QString m_viewed_day;
    bool m_compact = false;
    QLabel* m_summary = nullptr;
    QList<QLabel*> m_headers;
    QList<QPointer<QLabel>> m_empty;
    QList<ShownCard> m_cards;
    QList<Pending> m_pending;
};

// One line of the At a Glance view.
class CompactDoseRow : public QFrame {
    Q_OBJECT
public:
    CompactDoseRow(const db::Record& item, HomeWidget* board, const QString& viewed_day, QWidget* parent = nullptr);

    const db::Record& item() const { return m_item; }

public Q_SLOTS:
    void mark_taken(bool checked);
    void undo_taken();

private:
    db::Record m_item;
    QPointer<HomeBoard> m_board;
    QString m_viewed_day;
    QCheckBox* m_check = nullptr;
};

} // namespace ui
