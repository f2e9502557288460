#pragma once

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

} // namespace ui
