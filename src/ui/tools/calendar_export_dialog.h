#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace ui {

// "📅 Export to Calendar…" of the Schedule board: where to save the calendar
// file, and whether the program keeps it up to date from now on.
class CalendarExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalendarExportDialog(QWidget* parent = nullptr);

    QString path() const;

private Q_SLOTS:
    void choose_file();
    void export_now();

private:
    QLineEdit* m_path = nullptr;
    QCheckBox* m_keep = nullptr;
    QLabel* m_status = nullptr;
};

// Keeps the calendar file the user chose up to date: each check rewrites it
// (atomically) when the schedules would give another calendar, and leaves it
// alone otherwise. The main window owns one and checks on the Home board's
// two-minute refresh. A failure is told once a session, in one warning; the
// export dialog shows the latest one.
class CalendarSync : public QObject {
    Q_OBJECT
public:
    explicit CalendarSync(QObject* parent = nullptr);

    // Why the last check failed; empty when it worked (or none ran).
    QString last_failure() const { return m_failure; }

public Q_SLOTS:
    // True when the file was written. Never throws.
    bool check();

Q_SIGNALS:
    void written(const QString& path);
    void failed(const QString& reason);

private:
    QString m_failure;
    bool m_told = false;
};

} // namespace ui
