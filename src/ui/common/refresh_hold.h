#pragma once

#include "database/connection.h"

#include <QDialog>
#include <QString>

#include <functional>

class QScrollArea;

namespace ui {

// Keeps a card screen standing while a dialog or question it opened is up: a
// refresh asked for meanwhile (a tab change, the window coming back) is
// remembered and runs once the last hold is released, so the card that asked
// and the dialog's parent outlive the dialog's own event loop.
class RefreshGate {
public:
    class Hold {
    public:
        explicit Hold(RefreshGate* gate);
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        RefreshGate* m_gate;
    };

    explicit RefreshGate(std::function<void()> refresh) : m_refresh(std::move(refresh)) {}

    [[nodiscard]] Hold hold() { return Hold(this); }
    // True (and the refresh remembered for later) while a hold is in place.
    bool postpone();

    // Shows Dialog(record, parent) modally under a hold; once it is accepted
    // the screen refreshes (once, as the hold goes). True when accepted.
    template <typename Dialog> bool run_dialog(const db::Record& record, QWidget* parent) {
        const Hold held_open = hold();
        Dialog dialog(record, parent);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            m_pending = true;
        return accepted;
    }

    // Asks the Yes/No question under a hold; on Yes runs the store action (a
    // failure warns with `failure_title` and the error) and refreshes.
    void ask_and_run(QWidget* parent, const QString& title, const QString& text, const QString& failure_title,
                     const std::function<void()>& action);

private:
    void release();

    std::function<void()> m_refresh;
    int m_holds = 0;
    bool m_pending = false;
};

// Rebuilds the scroll area's content and puts its vertical position back, once
// the new content has its size.
void keep_scroll_position(QScrollArea* scroll, const std::function<void()>& rebuild);

} // namespace ui
