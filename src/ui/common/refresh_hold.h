#pragma once

#include "database/connection.h"

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The rule every screen's refreshes follow: no refresh destroys a widget that
// owns an open dialog or question. While a modal dialog, message box or file
// dialog is open, or an action holds refreshes around the dialogs it opens, a
// refresh asked for meanwhile is remembered and runs once, after the last of
// them has closed and its event loop has returned. A screen's refresh starts:
//
//     if (postpone_refresh(this, [this] { refresh(); }))
//         return;
namespace ui {

// True while a refresh would have to wait.
bool refresh_must_wait();

// When a refresh must wait, remembers `refresh` for `owner` (a later request
// for the same owner replaces it) and returns true; it runs once nothing is
// open any more, unless the owner is gone by then. Returns false otherwise:
// the caller refreshes at once.
bool postpone_refresh(QObject* owner, std::function<void()> refresh);

// Makes refreshes wait for as long as it lives. The prompts hold one while a
// message box or file dialog is open; a card or screen holds one around an
// action whose dialogs must not lose it from under them.
class RefreshHold {
public:
    RefreshHold();
    RefreshHold(RefreshHold&& other) noexcept;
    RefreshHold(const RefreshHold&) = delete;
    RefreshHold& operator=(const RefreshHold&) = delete;
    RefreshHold& operator=(RefreshHold&&) = delete;
    ~RefreshHold();

private:
    bool m_active = true;
};

// How many refreshes are waiting (for tests).
int postponed_refresh_count();

// --- Actions under a hold ------------------------------------------------------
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
