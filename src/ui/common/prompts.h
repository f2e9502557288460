#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;
class QWidget;

namespace ui {

// Every message box and file dialog of the program goes through here, so that
// tests can answer them instead of blocking on a modal window.
namespace prompts {

void warning(QWidget* parent, const QString& title, const QString& text);
// A warning whose technical cause waits under "Show Details…" (recorded as its detail).
void warning_with_details(QWidget* parent, const QString& title, const QString& text, const QString& detail);
void information(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
// Yes/No question; true for Yes.
bool question(QWidget* parent, const QString& title, const QString& text);
// An information box with buttons of its own (the first is the default) and
// an optional detail text; returns the index of the button chosen, -1 when closed.
int choose(QWidget* parent, const QString& title, const QString& text, const QString& detail,
           const QStringList& buttons);

// File dialogs; an empty result means the user cancelled.
QString save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

// Opens a folder in the system's file browser, or any address (a "mailto:")
// with the desktop's handler; false when the desktop could not. The program's
// one way out to the desktop: recorded as "url", its text the encoded address.
bool open_url(const QUrl& url);

// --- Test hooks --------------------------------------------------------------
struct Shown {
    QString kind; // "warning", "information", "critical", "question", "choice", "save", "open", "url"
    QString title;
    QString text;
    QString detail; // the detail text of a choice or a warning with details
};

// In test mode nothing is shown: each call is recorded and answered from the queues.
void set_test_mode(bool on);
bool test_mode();
// The answer of the next question (queued; an empty queue answers No).
void set_next_answer(bool yes);
// The button index the next choice answers with (queued; an empty queue closes it: -1).
void set_next_choice(int index);
// The result of the next file dialog (queued; an empty queue cancels).
void set_next_file_name(const QString& path);
// Whether the desktop takes the next address (queued; an empty queue takes it).
void set_next_open_result(bool opened);
// Runs during every recorded prompt, while it counts as open: what the user or
// the window could do meanwhile (the window coming back, a timer). Cleared by clear_shown().
void set_while_shown(std::function<void(const Shown&)> act);
const QList<Shown>& shown();
void clear_shown();
// The last prompt recorded, or an empty one.
Shown last_shown();

} // namespace prompts

} // namespace ui
