#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace ui {

// Page titles of the getting-started guide, index 0 to 6.
extern const QStringList STEP_TITLES;

// The progress keys, in step order (steps 1 to 5).
extern const QStringList PROGRESS_KEYS;

// What the stored data says the user has done so far. A step whose read fails
// keeps what `before` says (not complete unless told otherwise), so the guide
// always opens; `failure`, when given, receives the first failure's text.
struct GuideProgress {
    bool bac_water = false;
    bool inventory = false;
    bool freezer = false;
    bool fridge = false;
    bool schedule = false;

    bool step(int number) const; // 1 to 5
    int complete_count() const;
};
GuideProgress read_guide_progress(const GuideProgress& before = {}, QString* failure = nullptr);

// The page the guide shows after the user did something: `wanted`, unless an
// earlier step is still undone (the guide never jumps past one).
int guide_page_after(const GuideProgress& progress, int wanted);

// The guide's size, narrow and tall so that it fits beside the main window.
inline constexpr QSize GUIDE_SIZE(480, 760);
inline constexpr QSize GUIDE_MINIMUM(420, 600);

// Where the guide stands: right of the main window's frame, else left of it;
// when neither side has room but the screen holds both, the window moves
// (`window_position`) to make room; otherwise at the screen's left edge.
struct GuidePlacement {
    QRect guide;
    std::optional<QPoint> window_position;
};
GuidePlacement place_beside(const QRect& window_frame, const QRect& available, const QSize& guide);

// True until the user has finished, skipped or left the guide through a button.
bool should_auto_show_getting_started();

// What the guide asks of the main window; the window hands these in, so the
// guide needs nothing of the window's own.
struct GuideHost {
    std::function<void(int top, int sub)> navigate_to;
    std::function<void(int stage)> begin_guided_setup;
    std::function<void()> end_guided_setup;
    std::function<void()> show_window; // show, raise and activate
};

// The getting-started guide: seven pages from the welcome to the finish, each
// step with a button to the screen where it is done; it stays open beside the
// window while the user works there. Non-modal; deletes itself when closed.
class SetupWizard : public QDialog {
    Q_OBJECT
public:
    SetupWizard(GuideHost host, QWidget* parent = nullptr, bool automatic = false, int start_index = 0);

    int current_index() const;
    bool automatic() const { return m_automatic; }
    QPushButton* back_button() const { return m_back; }
    QPushButton* next_button() const { return m_next; }
    QPushButton* skip_button() const { return m_skip; }
    // The sidebar's five step labels and the five step pages' status boxes.
    const QList<QLabel*>& sidebar_labels() const { return m_sidebar; }
    const QList<QLabel*>& status_boxes() const { return m_status; }
    QLabel* finish_summary() const { return m_summary; }
    // The step page's action buttons (first and optional second), by step number 1 to 5.
    QList<QPushButton*> step_buttons(int step) const;
    QPushButton* home_button() const { return m_home; }

public Q_SLOTS:
    void show_page(int index);
    void go_back();
    void go_next();
    void skip();
    void refresh_progress();

private:
    QWidget* build_welcome_page();
    QWidget* build_step_page(int step);
    QWidget* build_finish_page();
    void update_buttons();
    void leave_to(int top, int sub, bool guided);
    bool event(QEvent* event) override;
    void mark_seen();

    GuideHost m_host;
    bool m_automatic = false;
    GuideProgress m_progress;
    QStackedWidget* m_pages = nullptr;
    QList<QLabel*> m_sidebar;
    QList<QLabel*> m_status;
    QList<QList<QPushButton*>> m_step_buttons;
    QLabel* m_summary = nullptr;
    QPushButton* m_home = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_skip = nullptr;
};

} // namespace ui
