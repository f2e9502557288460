#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>

#include <optional>

class QTimeEdit;
class QVBoxLayout;

namespace ui {

// The "Dose time(s)" editor: a column of time rows, each with an explicitly-set
// flag so that a row nobody touched (still at midnight) saves no time at all.
class MultiTimeEdit : public QWidget {
    Q_OBJECT
public:
    explicit MultiTimeEdit(QWidget* parent = nullptr);

    void set_times(const QString& stored);
    QStringList times() const;
    QString text() const;
    static std::optional<QTime> parse_time(const QString& text);

    // Adds a row; without a time the row is empty and not explicitly set.
    QTimeEdit* add_time_row(std::optional<QTime> time = std::nullopt);
    QList<QTimeEdit*> time_edits() const;
    static bool is_explicitly_set(const QTimeEdit* edit);

private:
    void remove_row(QWidget* row);
    void update_remove_buttons();

    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_row_widgets;
};

} // namespace ui
