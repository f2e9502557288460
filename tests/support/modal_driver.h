#pragma once

#include "support/ui_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tvx_test {

// Answers the program's own modal dialogs while a test waits in exec(): a
// zero-delay timer looks at QApplication::activeModalWidget() whenever an
// event loop runs and hands each new modal to the next expected step. Every
// modal is recorded with what it said. A modal with no step waiting is
// recorded as unexpected and rejected (or accepted, when the test says so),
// and one a step left open is recorded and closed, so no test can hang.
class ModalDriver : public QObject {
public:
    // A modal as it first appeared.
    struct Seen {
        QString kind; // class name, without the screens' namespace
        QString title;
        QStringList texts;
    };
    // What happens to a modal no step is waiting for.
    enum class Others { Reject, Accept };

    explicit ModalDriver(Others others = Others::Reject, QObject* parent = nullptr)
        : QObject(parent), m_others(others) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    // The next modal must be a Dialog (or derive from one); `act` answers it
    // and should close it.
    template <typename Dialog> void expect(std::function<void(Dialog*)> act) {
        m_steps.append({kind_of(Dialog::staticMetaObject.className()),
                        [](QWidget* w) { return qobject_cast<Dialog*>(w) != nullptr; },
                        [act](QWidget* w) { act(qobject_cast<Dialog*>(w)); }});
    }

    // Lets events run until every expected step has run or `wait_ms` passed;
    // true when all ran and nothing unexpected came. report() says what went wrong.
    bool finished(int wait_ms = 5000) {
        const QDeadlineTimer deadline(wait_ms);
        while (!m_steps.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_steps.isEmpty() && m_unexpected.isEmpty();
    }

    QString report() const {
        QStringList waiting;
        for (const Step& step : m_steps)
            waiting.append(step.kind);
        QString text;
        if (!waiting.isEmpty())
            text += QStringLiteral("no modal came for: %1. ").arg(waiting.join(QStringLiteral(", ")));
        if (!m_unexpected.isEmpty())
            text += QStringLiteral("unexpected: %1. ").arg(m_unexpected.join(QStringLiteral(", ")));
        return text + QStringLiteral("seen: %1").arg(seen().join(QStringLiteral(", ")));
    }

    int pending() const { return int(m_steps.size()); }
    const QList<Seen>& shown() const { return m_shown; }
    QStringList seen() const {
        QStringList kinds;
        for (const Seen& s : m_shown)
            kinds.append(s.kind);
        return kinds;
    }
    const QStringList& unexpected() const { return m_unexpected; }

private:
    struct Step {
        QString kind;
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };

    static QString kind_of(const char* class_name) {
        return QString::fromLatin1(class_name).remove(QStringLiteral("ui::"));
    }

    static void close_modal(QWidget* w, bool accept = false) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && accept)
            dialog->accept();
        else if (dialog)
            dialog->reject();
        else
            w->close();
    }

    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // A step still running (in its own nested loop, say) keeps its modal.
        for (const QPointer<QWidget>& busy : m_acting) {
            if (busy == modal)
                return;
        }
        const QString kind = kind_of(modal->metaObject()->className());
        for (const QPointer<QWidget>& done : m_handled) {
            if (done == modal) {
                m_unexpected.append(kind + QStringLiteral(" left open"));
                close_modal(modal);
                return;
            }
        }
        m_handled.append(modal);
        m_shown.append({kind, modal->windowTitle(), texts(modal)});
        if (m_steps.isEmpty() || !m_steps.first().matches(modal)) {
            if (m_others == Others::Accept) {
                close_modal(modal, true);
                return;
            }
            m_unexpected.append(kind);
            close_modal(modal);
            return;
        }
        const Step step = m_steps.takeFirst();
        QPointer<QWidget> guarded(modal);
        m_acting.append(guarded);
        step.act(modal);
        m_acting.removeAll(guarded);
        if (guarded && guarded->isVisible() && QApplication::activeModalWidget() == guarded) {
            m_unexpected.append(kind + QStringLiteral(" left open"));
            close_modal(guarded);
        }
    }

    Others m_others;
    QTimer m_timer;
    QList<Step> m_steps;
    QList<QPointer<QWidget>> m_acting;
    QList<QPointer<QWidget>> m_handled;
    QList<Seen> m_shown;
    QStringList m_unexpected;
};

} // namespace tvx_test
