#include "ui/common/prompts.h"

#include "ui/common/refresh_gate.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>

namespace ui {

namespace prompts {

namespace {
struct State {
    bool test_mode = false;
    QQueue<bool> answers;
    QQueue<QString> file_names;
    QList<Shown> shown;
    std::function<void(const Shown&)> while_shown;
};

State& state() {
    static State s;
    return s;
}

bool record(const QString& kind, const QString& title, const QString& text) {
    if (!state().test_mode)
        return false;
    state().shown.append({kind, title, text});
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
    if (record(QStringLiteral("question"), title, text))
        return !state().answers.isEmpty() && state().answers.dequeue();
    const RefreshHold open;
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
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

void set_test_mode(bool on) {
    state().test_mode = on;
}
bool test_mode() {
    return state().test_mode;
}
void set_next_answer(bool yes) {
    state().answers.enqueue(yes);
}
void set_while_shown(std::function<void(const Shown&)> act) {
    state().while_shown = std::move(act);
}
void set_next_file_name(const QString& path) {
    state().file_names.enqueue(path);
}
const QList<Shown>& shown() {
    return state().shown;
}

void clear_shown() {
    state().shown.clear();
    state().answers.clear();
    state().file_names.clear();
    state().while_shown = nullptr;
}

Shown last_shown() {
    return state().shown.isEmpty() ? Shown{} : state().shown.last();
}

} // namespace prompts

} // namespace ui
