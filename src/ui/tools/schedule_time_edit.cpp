#include "ui/tools/schedule_time_edit.h"

#include "formats/times.h"
#include "ui/common/card_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace ui {

namespace {
const char* const EXPLICIT_PROPERTY = "explicitly_set";
const QString TIME_FORMAT = QStringLiteral("h:mm AP");
} // namespace

MultiTimeEdit::MultiTimeEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    layout->addLayout(m_rows);

    auto* add_row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+ Add another time"), this);
    add->setObjectName(QStringLiteral("AddTimeButton"));
    add->setToolTip(QStringLiteral("Add a second or additional dose time for the same day"));
    connect(add, &QPushButton::clicked, this, [this] { add_time_row(); });
    add_row->addWidget(add);
    add_row->addStretch(1);
    layout->addLayout(add_row);
    layout->addWidget(
        text_label(QStringLiteral("Leave all times blank for No Schedule."), QStringLiteral("MutedText"), this));

    add_time_row();
}

QTimeEdit* MultiTimeEdit::add_time_row(std::optional<QTime> time) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("TimeRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* edit = new QTimeEdit(row);
    edit->setObjectName(QStringLiteral("TimeField"));
    // The stored form is English AM/PM whatever the desktop's language.
    edit->setLocale(QLocale::c());
    edit->setDisplayFormat(TIME_FORMAT);
    edit->setSpecialValueText(QStringLiteral("No time"));
    edit->setMinimumWidth(125);
    edit->setTime(time.value_or(QTime(0, 0)));
    edit->setProperty(EXPLICIT_PROPERTY, time.has_value());
    connect(edit, &QTimeEdit::timeChanged, edit, [edit] { edit->setProperty(EXPLICIT_PROPERTY, true); });

    auto* clear = new QPushButton(QStringLiteral("Clear"), row);
    clear->setObjectName(QStringLiteral("ClearTimeButton"));
    connect(clear, &QPushButton::clicked, edit, [edit] {
        const QSignalBlocker block(edit);
        edit->setTime(QTime(0, 0));
        edit->setProperty(EXPLICIT_PROPERTY, false);
    });

    auto* remove = new QPushButton(QStringLiteral("Remove"), row);
    remove->setObjectName(QStringLiteral("RemoveTimeButton"));
    connect(remove, &QPushButton::clicked, this, [this, row] { remove_row(row); });

    layout->addWidget(edit);
    layout->addWidget(clear);
    layout->addWidget(remove);
    layout->addStretch(1);
    m_rows->addWidget(row);
    m_row_widgets.append(row);
    update_remove_buttons();
    return edit;
}

void MultiTimeEdit::remove_row(QWidget* row) {
    if (!m_row_widgets.removeOne(row))
        return;
    m_rows->removeWidget(row);
    row->hide();
    row->deleteLater();
    if (m_row_widgets.isEmpty())
        add_time_row();
    update_remove_buttons();
}

void MultiTimeEdit::update_remove_buttons() {
    const bool several = m_row_widgets.size() > 1;
    for (QWidget* row : m_row_widgets) {
        if (auto* remove = row->findChild<QPushButton*>(QStringLiteral("RemoveTimeButton")))
            remove->setEnabled(several);
    }
}

QList<QTimeEdit*> MultiTimeEdit::time_edits() const {
    QList<QTimeEdit*> edits;
    for (QWidget* row : m_row_widgets)
        edits.append(row->findChild<QTimeEdit*>(QStringLiteral("TimeField")));
    return edits;
}

bool MultiTimeEdit::is_explicitly_set(const QTimeEdit* edit) {
    return edit && edit->property(EXPLICIT_PROPERTY).toBool();
}

void MultiTimeEdit::set_times(const QString& stored) {
    for (QWidget* row : std::as_const(m_row_widgets)) {
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_row_widgets.clear();
    QStringList parts;
    for (const QString& part : stored.split(QLatin1Char(','))) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    if (parts.isEmpty()) {
        add_time_row();
        return;
    }
    for (const QString& part : parts)
        add_time_row(parse_time(part));
}

QStringList MultiTimeEdit::times() const {
    QStringList result;
    for (QTimeEdit* edit : time_edits()) {
        if (is_explicitly_set(edit) || edit->time() != QTime(0, 0))
            result.append(edit->time().toString(TIME_FORMAT));
    }
    return result;
}

QString MultiTimeEdit::text() const {
    return times().join(QStringLiteral(", "));
}

std::optional<QTime> MultiTimeEdit::parse_time(const QString& text) {
    return formats::parse_time_of_day(text);
}

} // namespace ui
