#pragma once

#include "ui/common/display.h"

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Shared pieces of the widget tests.
namespace tvx_test {

// Runs `act` on the next modal dialog of type D once its event loop runs, and
// closes the dialog afterwards if `act` left it open (or any other modal that
// came instead), so no test can hang. The flag says whether D was seen.
template <typename D> std::shared_ptr<bool> on_next_modal(std::function<void(D*)> act) {
    auto found = std::make_shared<bool>(false);
    QTimer::singleShot(0, [act, found] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<D*>(modal);
        if (!dialog) {
            if (modal)
                modal->close();
            return;
        }
        *found = true;
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    return found;
}

// The child of that type and object name; a missing one ends the test run, as
// every later step would only report a null pointer.
template <typename T> T* field(QWidget* parent, const char* name) {
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The texts of every label below the widget, in creation order.
inline QStringList label_texts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// The number a summary card shows.
inline QString summary_value(ui::SummaryCard* card) {
    return card->findChild<QLabel*>(QStringLiteral("SectionTitle"))->text();
}

} // namespace tvx_test
