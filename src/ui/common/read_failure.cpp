#include "ui/common/read_failure.h"

#include "styles.h"
#include "ui/common/read_memo.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/screen_recipes.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace ui {

const QString READ_FAILURE_TEXT = QStringLiteral("Couldn't read the database just now — retrying.");
const QString READ_FAILURE_LINE_NAME = QStringLiteral("ReadFailureLine");

namespace {

// The theme's panel colours with its amber for "worth a look": it says
// something happened, nothing the user has to act on.
const QString LINE_STYLE = themed(R"(
QLabel#ReadFailureLine {
    background-color: {panel}; color: {warning}; border: 1px solid {border_raised}; border-radius: 11px;
    padding: 4px 14px; font-size: 12px; font-weight: normal;
}
)");

// From the screen's bottom edge: mostly inside the margin every screen keeps
// there, so at most the last few pixels of a scrolling list go under it.
constexpr int EDGE_GAP = 6;

// A child of the screen on top of its content, kept at the bottom edge by
// watching the screen's resizes: no screen's layout has to make room for it.
class ReadFailureLine : public QLabel {
public:
    explicit ReadFailureLine(QWidget* screen) : QLabel(READ_FAILURE_TEXT, screen) {
        setObjectName(READ_FAILURE_LINE_NAME);
        setStyleSheet(LINE_STYLE);
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setAccessibleName(READ_FAILURE_TEXT);
        hide();
        screen->installEventFilter(this);
    }

    void show_failure(const QString& detail) {
        setToolTip(detail);
        setAccessibleDescription(detail);
        ensurePolished();
        place();
        // Widgets the screen built since the line was made would stack above it.
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize && !isHidden())
            place();
        return false;
    }

private:
    void place() {
        const QWidget* screen = parentWidget();
        const QSize hint = sizeHint();
        const int width = std::min(hint.width(), std::max(0, screen->width() - 2 * EDGE_GAP));
        setGeometry((screen->width() - width) / 2, screen->height() - hint.height() - EDGE_GAP, width, hint.height());
    }
};

ReadFailureLine* line_of(const QWidget* screen) {
    // Not findChild<ReadFailureLine*>: without a meta-object of its own it would match any label.
    return dynamic_cast<ReadFailureLine*>(
        screen->findChild<QLabel*>(READ_FAILURE_LINE_NAME, Qt::FindDirectChildrenOnly));
}

// read_or_keep calls running on a screen: how deep, and whether one of them
// (or a direct show or clear) has settled the line during the outermost one.
struct Span {
    int depth = 0;
    bool settled = false;
};

QHash<const QWidget*, Span>& spans() {
    static QHash<const QWidget*, Span> running;
    return running;
}

void mark_settled(const QWidget* screen) {
    const auto found = spans().find(screen);
    if (found != spans().end())
        found->settled = true;
}

// Counts one call in and, however it ends, out again.
class SpanGuard {
public:
    explicit SpanGuard(const QWidget* screen) : m_screen(screen) { ++spans()[screen].depth; }
    SpanGuard(const SpanGuard&) = delete;
    SpanGuard& operator=(const SpanGuard&) = delete;
    ~SpanGuard() {
        const auto found = spans().find(m_screen);
        if (found != spans().end() && --found->depth <= 0)
            spans().erase(found);
    }
    bool settled() const { return spans().value(m_screen).settled; }

private:
    const QWidget* m_screen;
};

} // namespace

bool read_or_keep(QWidget* screen, const std::function<void()>& read, const std::function<void()>& forget) {
    const QPointer<QWidget> alive(screen);
    const SpanGuard span(screen);
    QString failure;
    bool worked = true;
    try {
        read();
    } catch (const std::exception& error) {
        worked = false;
        failure = QString::fromUtf8(error.what());
    }
    if (!alive)
        return worked;
    if (!worked) {
        if (forget)
            forget();
        show_read_failure(screen, failure);
    } else if (!span.settled()) {
        clear_read_failure(screen);
    }
    // What the read built is painted in the frame that follows it, once.
    gather_paint_requests();
    return worked;
}

bool read_or_keep(QWidget* screen, ReadMemo& memo, const std::function<void()>& read) {
    note_recipe_use(screen, Recipe::ReadMemo);
    // The memo is the screen's: nothing of it is touched once the read deleted the screen.
    const QPointer<QWidget> alive(screen);
    const bool worked = read_or_keep(screen, read, [&memo] { memo.forget(); });
    if (worked && alive)
        memo.remember();
    return worked;
}

void show_read_failure(QWidget* screen, const QString& detail) {
    ReadFailureLine* line = line_of(screen);
    if (!line)
        line = new ReadFailureLine(screen);
    line->show_failure(detail);
    mark_settled(screen);
}

void clear_read_failure(QWidget* screen) {
    if (ReadFailureLine* line = line_of(screen))
        line->hide();
    mark_settled(screen);
}

QString read_failure_line(const QWidget* screen) {
    const ReadFailureLine* line = line_of(screen);
    return line && !line->isHidden() ? line->text() : QString();
}

QLabel* read_failure_label(const QWidget* screen) {
    return line_of(screen);
}

} // namespace ui
