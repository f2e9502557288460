/*
 * Turns exceptions thrown by store actions into warning dialogs and keeps refreshes held while
 * questions are open. Asking and running combines both: the question, the action and its warning
 * all happen inside one hold.
 */
#include "ui/common/user_actions.h"

#include "database/database.h"
#include "ui/common/prompts.h"
#include "ui/common/refresh_hold.h"

#include <exception>

namespace ui {

bool run_or_warn(QWidget* parent, const QString& failure_title, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        prompts::warning(parent, failure_title, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

bool has_inventory_to_offer(QWidget* parent, const QString& missing_text) {
    db::Records offered;
    // A failed read has already shown its warning, so this returns before the empty check could
    // add a second message.
    if (!run_or_warn(parent, QStringLiteral("Could not load injectables"),
                     [&offered] { offered = db::get_inventory_peptides(); }))
        return false;
    if (offered.isEmpty()) {
        prompts::information(parent, QStringLiteral("Add Inventory First"), missing_text);
        return false;
    }
    return true;
}

bool run_held(const std::function<bool()>& action) {
    // It must be a named local: an unnamed temporary would end the hold before the action ran.
    const RefreshHold held_open;
    return action();
}

bool ask_and_run(QWidget* parent, const QString& title, const QString& text, const QString& failure_title,
                 const std::function<void()>& action) {
    return run_held([&] {
        if (!prompts::question(parent, title, text))
            return false;
        run_or_warn(parent, failure_title, action);
        return true;
    });
}

} // namespace ui
