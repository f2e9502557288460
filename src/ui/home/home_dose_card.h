#pragma once

#include "database/connection.h"
#include "ui/home/home_painted_text.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace ui {

class HomeBoard;

// Days until the washout an item's schedule is in ends (at least 1), or no
// value when the day is not in a washout or the cycle cannot be read.
std::optional<int> washout_ends_in_days(const db::Record& item, const QString& viewed_day);
// The countdown to the next washout, given only inside an on period.
QString washout_status_text(const db::Record& item, const QString& viewed_day);
// "Scheduled: MON,WED,FRI" or "Repeats every 7 days" ("Repeats every day" for 1).
QString frequency_text(const db::Record& item);
// The titration outlook line for the viewed day from the schedule's steps.
QString titration_text(const db::Record& item, const db::Records& steps, const QString& viewed_day);
// The percentage of a vial left, one decimal, held between 0 and 100.
double vial_percent_remaining(double remaining, double strength);
// "63% remaining" in whole percent, as the Fridge prints it (formats::percent_text).
QString vial_percent_text(double percent);

// A small value box: the value over its label. One painted widget instead of
// a frame and two labels: its lines are laid out and drawn as a "CardTitle"
// and a "MutedText" label, centred and wrapped, would be.
class MiniInfo : public QFrame {
    Q_OBJECT
public:
    MiniInfo(const QString& label, const QString& value, QWidget* parent = nullptr);

    QString value() const;
    QString label() const;
    void set_value(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    PaintedLines m_lines;
    PaintedLine* m_value = nullptr;
    PaintedLine* m_label = nullptr;
};

// A board item as a card: due (everything needed to take it), taken (one line
// with Undo) or washout (why nothing is due and when dosing resumes).
class DoseCard : public QFrame {
    Q_OBJECT
public:
    DoseCard(const db::Record& item, HomeBoard* board, const QString& viewed_day, QWidget* parent = nullptr);

    const db::Record& item() const { return m_item; }
    QString status() const;

    QString washout_status_text() const;
    QString frequency_text() const;
    // The texts the card paints itself, in order (its labels are painted lines).
    QStringList painted_texts() const { return m_lines.texts(); }

    // The same board item with only its stock's remaining amount changed (a
    // dose drawn from the vial it shares with other cards): shows the new
    // amount, bar and run-out line in place. False when the card cannot show
    // it so and must be built anew.
    bool show_stock(const db::Record& item);

public Q_SLOTS:
    void mark_taken_from_checkbox(bool checked);
    void undo_taken();
    void log_dose();
    void skip_dose();
    void delete_schedule();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A line of text in a label's looks (`look` names one of the board's
    // QLabel[look="…"] rules), painted by the card.
    void add_line(QBoxLayout* layout, const QString& text, const QString& object_name, bool wrap = true,
                  const QString& look = QString(), int stretch = 0);
    void build_due();
    void build_taken();
    void build_washout();
    void read_injection_sites();
    // What the vial section shows of an item's stock.
    struct Stock {
        QString icon;
        QString label;
        QString unit;
        double strength = 0.0;
        double remaining = 0.0;
        bool operator==(const Stock&) const = default;
    };
    Stock stock_of(const db::Record& item) const;
    void show_amounts(const Stock& stock);
    void add_vial_section(QVBoxLayout* layout);
    void add_syringe_ticker(QVBoxLayout* layout, double strength_mg);
    void add_titration_section(QVBoxLayout* layout);
    void refresh_board();
    QString dose_name(const QString& fallback) const;

    db::Record m_item;
    QPointer<HomeBoard> m_board;
    PaintedLines m_lines;
    QString m_viewed_day;
    QStringList m_sites;
    QString m_current_site;
    QCheckBox* m_check = nullptr;
    // The vial section's changing parts (a due card with a tracked stock).
    Stock m_stock;
    MiniInfo* m_remaining = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_lasts = nullptr;
    bool m_lasts_short = false;
};

} // namespace ui
