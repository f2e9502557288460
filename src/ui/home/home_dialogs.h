#pragma once

#include "database/connection.h"
#include "ui/common/dose_form.h"

#include <QDialog>
#include <QString>

class QTimeEdit;

namespace ui {

// A short confirmation that closes itself (as accepted) 1.6 s after it opens.
class SuccessDialog : public QDialog {
    Q_OBJECT
public:
    SuccessDialog(const QString& title, const QString& message, QWidget* parent = nullptr);

    static constexpr int CLOSE_AFTER_MS = 1600;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_timer_started = false;
};

// The reminder to mix a new vial; stays until "Got it".
class ReconReminderDialog : public QDialog {
    Q_OBJECT
public:
    ReconReminderDialog(const QString& peptide_name, const QString& reason, QWidget* parent = nullptr);
};

// "Log Dose": a dose logged by hand, optionally prefilled from a board item.
class ManualDoseDialog : public QDialog {
    Q_OBJECT
public:
    ManualDoseDialog(QWidget* parent = nullptr, const db::Record& schedule_item = {},
                     const QString& default_date = QString());

public Q_SLOTS:
    void save();

private:
    db::Record m_item;
    DoseForm m_form;
    QTimeEdit* m_time = nullptr;
};

// Runs the Log Dose dialog; true when a dose was logged. Its choices are read
// from the store as it opens: when they cannot be, a warning says so instead.
bool log_dose_by_hand(QWidget* parent, const db::Record& schedule_item, const QString& default_date);

} // namespace ui
