#pragma once

#include "database/connection.h"

#include <QDialog>
#include <QString>

#include <functional>

class QWidget;

// Running what the user started: a store action that warns when it fails, and
// actions whose dialogs and questions hold the refreshes while they are open.
namespace ui {

// Runs a store action the user started; a failure is shown as a warning with
// the given title ("Could not …") and the error's text. True when it succeeded.
bool run_or_warn(QWidget* parent, const QString& failure_title, const std::function<void()>& action);

// True when the inventory offers at least one compound; otherwise says so
// ("Add Inventory First" with `missing_text`) or shows why it could not be read.
bool has_inventory_to_offer(QWidget* parent, const QString& missing_text);

// Each returns once its hold is gone, so what waited meanwhile has run and a
// refresh the caller runs next sees the action's result.

// Runs `action`, which opens dialogs or questions, under a hold; returns what it returned.
bool run_held(const std::function<bool()>& action);

// Shows Dialog(record, parent) modally under a hold; true when it was accepted.
template <typename Dialog> bool run_dialog(const db::Record& record, QWidget* parent) {
    return run_held([&record, parent] {
        Dialog dialog(record, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}

// Asks the Yes/No question under a hold; on Yes runs the store action (a
// failure warns with `failure_title` and the error). True when the answer was Yes.
bool ask_and_run(QWidget* parent, const QString& title, const QString& text, const QString& failure_title,
                 const std::function<void()>& action);

} // namespace ui
