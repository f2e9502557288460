#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the program's own modal dialogs while a test waits in exec():
// polls QApplication::activeModalWidget() and runs the next expected step on
// it. A dialog that appears with no step left is recorded and rejected, and
// one that a step left open is recorded and closed, so no test can hang.
class ModalDriver : public QObject {
public:
    explicit ModalDriver(QObject* parent = nullptr) : QObject(parent) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    template <typename Dialog> void expect(std::function<void(Dialog*)> act) {
        m_steps.append({QString::fromLatin1(Dialog::staticMetaObject.className()).remove(QStringLiteral("ui::")),
                        [act](QWidget* w) { act(static_cast<Dialog*>(w)); }});
    }

    int pending() const { return int(m_steps.size()); }
    const QStringList& seen() const { return m_seen; }
    const QStringList& unexpected() const { return m_unexpected; }

private:
    struct Step {
        QString class_name;
        std::function<void(QWidget*)> act;
    };

    static void close_dialog(QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }

    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Named as the tests write them, without the screens' namespace.
        const QString name = QString::fromLatin1(modal->metaObject()->className()).remove(QStringLiteral("ui::"));
        for (const QPointer<QWidget>& done : m_handled) {
            if (done == modal) {
                m_unexpected.append(name + QStringLiteral(" left open"));
                close_dialog(modal);
                return;
            }
        }
        m_handled.append(modal);
        m_seen.append(name);
        if (m_steps.isEmpty() || m_steps.first().class_name != name) {
            m_unexpected.append(name);
            close_dialog(modal);
            return;
        }
        const Step step = m_steps.takeFirst();
        step.act(modal);
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QList<QPointer<QWidget>> m_handled;
    QStringList m_seen;
    QStringList m_unexpected;
};
