#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <initializer_list>
#include <utility>

// What the flow asks of the window it runs in; the window hands these in.
struct GuidedSetupHost {
    std::function<void(int top, int sub)> navigate_to;
    // Shows a page in the getting-started guide when it is open; opens nothing.
    std::function<void(int page)> follow_guide;
};

// The guided setup flow: while it runs, the screens' progress reports take the
// user to the next screen and turn the open getting-started guide to the next
// step not yet done (it is never closed and reopened for that). Its flag lives
// here; the stored twin ("getting_started_flow_active", "getting_started_stage")
// keeps it going across a restart.
class GuidedSetupFlow : public QObject {
    Q_OBJECT
public:
    // The window is the parent, and where a store error is said.
    GuidedSetupFlow(GuidedSetupHost host, QWidget* window);

    bool guided_setup_active_flag() const { return m_guided_setup; }
    // Whether the flow runs: this flag or the stored twin. Store errors propagate.
    bool guided_flow_active() const;
    // The stored stage; 0 when absent or not a number. Store errors propagate.
    int guided_stage() const;

public Q_SLOTS:
    void begin_guided_setup(int stage = 1);
    void end_guided_setup();
    // Goes to the screen, stores the page as the stage and turns the open guide to it.
    void show_workflow_step(int top, int sub, int guide_page);
    void after_inventory_added();
    void after_freezer_added();
    void after_vial_mixed();

private:
    // The step that follows a report, taken only while the flow runs at last_stage or
    // before; the page is the first step still undone when that comes before guide_page.
    void advance(int last_stage, int top, int sub, int guide_page);
    // Stores the settings in order; a store error is said and stops the rest.
    void store(std::initializer_list<std::pair<QString, QString>> settings);
    void report_failure(const std::exception& error);

    GuidedSetupHost m_host;
    QWidget* m_window = nullptr;
    bool m_guided_setup = false;
};
