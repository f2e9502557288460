#pragma once

#include "database/connection.h"
#include "ui/common/dose_form.h"

#include <QDialog>

namespace ui {

// Logs a dose by hand (also back-dated), or edits a saved log. Adding draws
// the dose from the chosen fridge vial; editing rewrites the log only.
class DoseLogDialog : public QDialog {
    Q_OBJECT
public:
    explicit DoseLogDialog(QWidget* parent = nullptr, const db::Record& log = {});
    bool is_edit() const { return !m_log.isEmpty(); }

public Q_SLOTS:
    void save();

private:
    void load_log();

    db::Record m_log;
    DoseForm m_form;
};

} // namespace ui
