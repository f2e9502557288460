/*
 * Shows message boxes and file dialogs and opens addresses, or in test mode records the request
 * and answers it from a queue. Each prompt first calls record(): true means the call was recorded
 * and the result comes from the queues, false means the real Qt call follows. One State holds the
 * mode, the queues, the record and the hook for the whole process. The queues are read after
 * record() returns, so an answer may be queued before the prompt or from within the hook.
 */
#include "ui/common/prompts.h"

#include "ui/common/refresh_hold.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QUrl>

namespace ui {

namespace prompts {

namespace {
struct State {
    bool test_mode = false;
    QQueue<bool> answers;
    QQueue<int> choices;
    QQueue<QString> file_names;
    QQueue<bool> open_results;
    QList<Shown> shown;
    std::function<void(const Shown&)> while_shown;
};

State& state() {
    // Built on the first call and shared by all later ones, so what one test leaves queued reaches
    // the next unless clear_shown() runs.
    static State s;
    return s;
}

bool record(const QString& kind, const QString& title, const QString& text, const QString& detail = QString()) {
    if (!state().test_mode)
        return false;
    state().shown.append({kind, title, text, detail});
    // The entry is appended before the hook runs, so the hook already finds this prompt in shown()
    // and last_shown().
    if (state().while_shown) {
        // Stands for what runs in the dialog's event loop while it is open.
        const RefreshHold open;
        state().while_shown(state().shown.last());
    }
    return true;
}
} // namespace

void warning(QWidget* parent, const QString& title, const QString& text) {
    if (!record(QStringLiteral("warning"), title, text)) {
        const RefreshHold open;
        QMessageBox::warning(parent, title, text);
    }
}

void warning_with_details(QWidget* parent, const QString& title, const QString& text, const QString& detail) {
    if (record(QStringLiteral("warning"), title, text, detail))
        return;
    // Refreshes that ask to be postponed wait while the hold lives; its destructor can run them as
    // this function returns, after the box has closed.
    const RefreshHold open;
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setDetailedText(detail);
    box.exec();
}

void information(QWidget* parent, const QString& title, const QString& text) {
    if (!record(QStringLiteral("information"), title, text)) {
        const RefreshHold open;
        QMessageBox::information(parent, title, text);
    }
}

void critical(QWidget* parent, const QString& title, const QString& text) {
    if (!record(QStringLiteral("critical"), title, text)) {
        const RefreshHold open;
        QMessageBox::critical(parent, title, text);
    }
}

bool question(QWidget* parent, const QString& title, const QString& text) {
    // The empty check comes first because dequeue() needs an element. With true and false queued,
    // three questions return true, false and false.
    if (record(QStringLiteral("question"), title, text))
        return !state().answers.isEmpty() && state().answers.dequeue();
    const RefreshHold open;
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int choose(QWidget* parent, const QString& title, const QString& text, const QString& detail,
           const QStringList& buttons) {
    if (record(QStringLiteral("choice"), title, text, detail))
        return state().choices.isEmpty() ? -1 : state().choices.dequeue();
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    box.setDetailedText(detail);
    QList<QPushButton*> added;
    // The label is a copy, so doubling the ampersand leaves the caller's list alone: "Save &
    // close" becomes "Save && close", which Qt draws with a single one.
    for (QString label : buttons) {
        // Shown as written: an "&" in a label is no keyboard mnemonic.
        label.replace(u'&', QStringLiteral("&&"));
        // The list is empty only for the first button, so that one gets the accept role and the
        // later ones the reject role.
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!added.isEmpty())
        box.setDefaultButton(added.first());
    box.exec();
    // Buttons were appended in the order of the labels, so the position is the caller's index;
    // indexOf() gives -1 when the clicked button is not among them.
    return int(added.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

QString save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    // The caption is recorded as the title and the starting path as the text; the filter is not
    // recorded.
    if (record(QStringLiteral("save"), caption, dir))
        return state().file_names.isEmpty() ? QString() : state().file_names.dequeue();
    const RefreshHold open;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (record(QStringLiteral("open"), caption, dir))
        return state().file_names.isEmpty() ? QString() : state().file_names.dequeue();
    const RefreshHold open;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

bool open_url(const QUrl& url) {
    if (record(QStringLiteral("url"), QString(), QString::fromLatin1(url.toEncoded())))
        return state().open_results.isEmpty() || state().open_results.dequeue();
    return QDesktopServices::openUrl(url);
}

void set_test_mode(bool on) {
    state().test_mode = on;
}
bool test_mode() {
    return state().test_mode;
}
void set_next_answer(bool yes) {
    state().answers.enqueue(yes);
}
void set_next_choice(int index) {
    state().choices.enqueue(index);
}
void set_while_shown(std::function<void(const Shown&)> act) {
    state().while_shown = std::move(act);
}
void set_next_file_name(const QString& path) {
    state().file_names.enqueue(path);
}
void set_next_open_result(bool opened) {
    state().open_results.enqueue(opened);
}
const QList<Shown>& shown() {
    return state().shown;
}

// Empties the record, the queues and the hook but leaves test mode as it was.
void clear_shown() {
    state().shown.clear();
    state().answers.clear();
    state().choices.clear();
    state().file_names.clear();
    state().open_results.clear();
    state().while_shown = nullptr;
}

Shown last_shown() {
    // Returns a copy that outlives clear_shown(), whereas shown() hands out the live list.
    return state().shown.isEmpty() ? Shown{} : state().shown.last();
}

} // namespace prompts

} // namespace ui
