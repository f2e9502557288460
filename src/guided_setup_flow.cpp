/*
 * Moves the user through the setup steps as screens report progress. Each report names the last
 * stage it still applies to and its target screen and page; if the flow runs and has not passed
 * that stage, the window navigates, the new stage is stored and the open guide follows. The stored
 * stage thus keeps a repeated report from pulling the user back. Store errors in these steps end
 * in a warning.
 */
#include "guided_setup_flow.h"

#include "database/database.h"
#include "ui/common/prompts.h"
#include "ui/first_run/setup_wizard.h"

namespace {

const QString FLOW_ACTIVE_KEY = QStringLiteral("getting_started_flow_active");
const QString STAGE_KEY = QStringLiteral("getting_started_stage");

} // namespace

GuidedSetupFlow::GuidedSetupFlow(GuidedSetupHost host, QWidget* window)
    : QObject(window), m_host(std::move(host)), m_window(window) {
    setObjectName(QStringLiteral("GuidedSetupFlow"));
}

bool GuidedSetupFlow::guided_flow_active() const {
    // The flag is tested first, so the store is not read while the flow was begun in this session.
    return m_guided_setup || db::get_app_setting(FLOW_ACTIVE_KEY) == QStringLiteral("1");
}

int GuidedSetupFlow::guided_stage() const {
    bool ok = false;
    const int stage = db::get_app_setting(STAGE_KEY).trimmed().toInt(&ok);
    // Stage 0 lies before every report's limit, so a missing or unreadable stage lets any of them
    // advance.
    return ok ? stage : 0;
}

void GuidedSetupFlow::begin_guided_setup(int stage) {
    m_guided_setup = true;
    store({{FLOW_ACTIVE_KEY, QStringLiteral("1")}, {STAGE_KEY, QString::number(stage)}});
}

void GuidedSetupFlow::end_guided_setup() {
    m_guided_setup = false;
    store({{FLOW_ACTIVE_KEY, QStringLiteral("0")}, {STAGE_KEY, QStringLiteral("0")}});
}

void GuidedSetupFlow::show_workflow_step(int top, int sub, int guide_page) {
    // Either callback may be left empty, and calling an empty std::function would throw.
    if (m_host.navigate_to)
        m_host.navigate_to(top, sub);
    store({{STAGE_KEY, QString::number(guide_page)}});
    // The guide follows even when the stage could not be stored: it reads progress from the data.
    if (m_host.follow_guide)
        m_host.follow_guide(guide_page);
}

void GuidedSetupFlow::after_inventory_added() {
    // Applies up to stage 2. Once page 3 is stored, adding another item moves nothing.
    advance(2, 2, 1, 3); // Inventory → Freezer
}

void GuidedSetupFlow::after_freezer_added() {
    advance(3, 2, 1, 4); // Inventory → Freezer
}

void GuidedSetupFlow::after_vial_mixed() {
    advance(4, 2, 2, 5); // Inventory → Fridge
}

void GuidedSetupFlow::advance(int last_stage, int top, int sub, int guide_page) {
    try {
        // Both reads can throw, and this runs as a slot, where an exception must not escape into
        // Qt's signal delivery.
        if (guided_flow_active() && guided_stage() <= last_stage)
            show_workflow_step(top, sub, ui::guide_page_after(ui::read_guide_progress(), guide_page));
    } catch (const std::exception& error) {
        report_failure(error);
    }
}

void GuidedSetupFlow::store(std::initializer_list<std::pair<QString, QString>> settings) {
    try {
        // The order matters on failure: if the first write throws, the stage after it stays as it
        // was.
        for (const auto& [key, value] : settings)
            db::set_app_setting(key, value);
    } catch (const std::exception& error) {
        report_failure(error);
    }
}

void GuidedSetupFlow::report_failure(const std::exception& error) {
    ui::prompts::warning(m_window, QStringLiteral("Could not update the setup guide"), QString::fromUtf8(error.what()));
}
