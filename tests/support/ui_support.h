#pragma once

#include "ui/common/summary_card.h"
#include "ui/home/home_dose_card.h"
#include "ui/home/home_syringe_ticker.h"
#include "ui/records/history_column.h"

#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QWidget>

// Shared pieces of the widget tests.
namespace tvx_test {

// The child of that type and object name; a missing one ends the test run, as
// every later step would only report a null pointer.
template <typename T> T* field(QWidget* parent, const char* name) {
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Every text shown at and under `root`, in creation order: labels, the lines
// cards and value boxes paint themselves, what a progress bar reads and the
// units a syringe gauge marks. Widgets hidden on purpose (and all below them)
// show nothing.
inline QStringList texts(const QWidget* root) {
    QStringList result;
    auto own = [&result](const QWidget* widget) {
        if (auto* label = qobject_cast<const QLabel*>(widget))
            result << label->text();
        else if (auto* card = qobject_cast<const ui::DoseCard*>(widget))
            result << card->painted_texts();
        else if (auto* list = qobject_cast<const ui::HistoryListView*>(widget))
            result << list->painted_texts();
        else if (auto* box = qobject_cast<const ui::MiniInfo*>(widget))
            result << box->value() << box->label();
        else if (auto* bar = qobject_cast<const QProgressBar*>(widget))
            result << bar->text();
        else if (auto* gauge = qobject_cast<const ui::SyringeTicker*>(widget))
            result << gauge->label_text();
    };
    own(root);
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        bool hidden = false;
        for (const QWidget* w = widget; w && w != root && !hidden; w = w->parentWidget())
            hidden = w->isHidden();
        if (!hidden)
            own(widget);
    }
    return result;
}

// The number a summary card shows.
inline QString summary_value(ui::SummaryCard* card) {
    return card->findChild<QLabel*>(QStringLiteral("SectionTitle"))->text();
}

} // namespace tvx_test
