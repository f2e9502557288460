#pragma once

#include <QString>

#include <functional>

class QLabel;
class QWidget;

// How every screen's refresh meets a store that cannot be read just now
// (another program holds the file, the disk went away): the screen keeps what
// it shows and says so in one calm line at its bottom edge, never in a message
// box. Refreshes follow every activation of the window, timers and actions; a
// box would come back each time, and one opened by a timer would cut into
// whatever the user is doing. The next refresh that works takes the line away.
namespace ui {

class ReadMemo;

// What the line says; the error's own text is its tooltip.
extern const QString READ_FAILURE_TEXT;
// The line's object name.
extern const QString READ_FAILURE_LINE_NAME;

// Runs `read`, a screen's read-and-show step, which reads everything before it
// changes anything shown. A std::exception thrown from it is caught: `forget`
// runs (so what the screen remembers of its last read cannot make the next
// refresh skip) and the line appears on `screen`. When `read` returns, the line
// goes. True when it returned.
//
// Calls may nest (the main window runs a screen's refresh, which runs its own):
// the innermost one that settled the line has the say, except that a failure
// always shows.
bool read_or_keep(QWidget* screen, const std::function<void()>& read, const std::function<void()>& forget = {});
// The same through the screen's memo (read_memo.h): once `read` returned, the
// memo remembers where it began; when it failed, the memo is forgotten.
bool read_or_keep(QWidget* screen, ReadMemo& memo, const std::function<void()>& read);

// For a read that shows what it could read and goes on past a part that
// failed: show the line with the failure's text, or take it away.
void show_read_failure(QWidget* screen, const QString& detail);
void clear_read_failure(QWidget* screen);

// The line on the screen while it is shown, else an empty text.
QString read_failure_line(const QWidget* screen);
// The line's label (null until the screen first needed it).
QLabel* read_failure_label(const QWidget* screen);

} // namespace ui
