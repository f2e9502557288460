#include "ui/tools/schedule_time_edit.h"

#include "formats/times.h"
#include "ui/common/card_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace ui {

namespace {
const char* const EXPLICIT_PROPERTY = "explicitly_set";

const QString NO_TIME = QStringLiteral("No time");

// A time field that also takes a time typed the way people write it ("8:00 AM",
// "20:00", "8pm"), read by the store's own parser when the field is left; the
// arrows still step it. While typing nothing is judged, so "20:0" does not jump.
class TypedTimeEdit : public QTimeEdit {
public:
    explicit TypedTimeEdit(QWidget* parent) : QTimeEdit(parent) {
        setKeyboardTracking(false);
        // Enter repeats the signal with the same time; only a new time counts.
        connect(this, &QTimeEdit::timeChanged, this, [this](QTime time) {
            if (time != m_seen_time)
                set_explicitly(true);
        });
        // A typed midnight ("12:00 AM") changes no value but is a time all the same.
        connect(this, &QTimeEdit::editingFinished, this, [this] {
            if (m_typed_time)
                set_explicitly(true);
            m_typed_time = false;
        });
    }

    // Set rows show their time, midnight too; an empty row reads "No time".
    void set_explicitly(bool set) {
        setProperty(EXPLICIT_PROPERTY, set);
        setSpecialValueText(set ? QString() : NO_TIME);
        m_seen_time = time();
    }

    QValidator::State validate(QString& input, int& /*pos*/) const override {
        if ((!specialValueText().isEmpty() && input == specialValueText()) || formats::parse_time_of_day(input))
            return QValidator::Acceptable;
        // Only what can still become a time; letters other than a, p, m never can.
        static const QRegularExpression partial(QStringLiteral("^[0-9:.apmAPM ]{0,12}$"));
        if (partial.match(input).hasMatch())
            return QValidator::Intermediate;
        return QValidator::Invalid;
    }

    void fixup(QString& input) const override {
        // A time of no known form goes back to what the field held.
        const std::optional<QTime> time = formats::parse_time_of_day(input);
        input = time ? formats::time_of_day_text(*time) : textFromDateTime(dateTime());
        if (!time && !specialValueText().isEmpty() && this->time() == minimumTime())
            input = specialValueText();
    }

protected:
    QDateTime dateTimeFromText(const QString& text) const override {
        if (const std::optional<QTime> time = formats::parse_time_of_day(text))
            return QDateTime(date(), *time);
        if (!specialValueText().isEmpty() && text == specialValueText())
            return QDateTime(date(), minimumTime());
        return QTimeEdit::dateTimeFromText(text);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // The time field's own handling takes blanks and colons as "next
        // section"; typed text goes to the text as it is.
        const QString typed = event->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & ~Qt::ShiftModifier)) {
            // "No time" is a word, not a time: typing replaces it whole, wherever the cursor is.
            if (!specialValueText().isEmpty() && lineEdit()->text() == specialValueText())
                lineEdit()->selectAll();
            m_edited = true;
            QAbstractSpinBox::keyPressEvent(event);
            return;
        }
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
            m_edited = true;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            note_typed_time();
        QTimeEdit::keyPressEvent(event);
    }

    // Tab after typing leaves the field (which reads the text) instead of
    // stepping through sections the typed text does not have.
    bool focusNextPrevChild(bool next) override {
        if (m_edited)
            return QWidget::focusNextPrevChild(next);
        return QTimeEdit::focusNextPrevChild(next);
    }

    void focusOutEvent(QFocusEvent* event) override {
        note_typed_time();
        QTimeEdit::focusOutEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override {
        QTimeEdit::focusInEvent(event);
        if (!specialValueText().isEmpty() && text() == specialValueText())
            lineEdit()->selectAll();
    }

private:
    // Before the field reads its text: whether what was typed is a time.
    void note_typed_time() {
        if (m_edited)
            m_typed_time = formats::parse_time_of_day(lineEdit()->text()).has_value();
        m_edited = false;
    }

    bool m_edited = false;
    bool m_typed_time = false;
    QTime m_seen_time = QTime(0, 0);
};

} // namespace

MultiTimeEdit::MultiTimeEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The rows have a layout of their own, so new ones are appended above the add button and the
    // hint.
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

    auto* edit = new TypedTimeEdit(row);
    edit->setObjectName(QStringLiteral("TimeField"));
    // The stored form is English AM/PM whatever the desktop's language.
    edit->setLocale(QLocale::c());
    edit->setDisplayFormat(formats::time_field_format());
    edit->setMinimumWidth(125);
    {
        const QSignalBlocker quiet(edit);
        edit->setTime(time.value_or(QTime(0, 0)));
    }
    edit->set_explicitly(time.has_value());

    auto* clear = new QPushButton(QStringLiteral("Clear"), row);
    clear->setObjectName(QStringLiteral("ClearTimeButton"));
    connect(clear, &QPushButton::clicked, edit, [edit] {
        const QSignalBlocker block(edit);
        edit->setTime(QTime(0, 0));
        edit->set_explicitly(false);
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

// Takes a row out of the list and the layout, then replaces it with a blank one if it was the
// last. A row no longer in the list is ignored, so a repeated call does nothing.
void MultiTimeEdit::remove_row(QWidget* row) {
    if (!m_row_widgets.removeOne(row))
        return;
    m_rows->removeWidget(row);
    row->hide();
    // Deletion waits for the event loop because this runs inside the click handler of a button
    // that belongs to the row.
    row->deleteLater();
    if (m_row_widgets.isEmpty())
        add_time_row();
    // Needed when two rows become one: the button of the row left over must be disabled.
    update_remove_buttons();
}

void MultiTimeEdit::update_remove_buttons() {
    const bool several = m_row_widgets.size() > 1;
    for (QWidget* row : m_row_widgets) {
        // Finds the button by the object name given in add_time_row; the two names must stay
        // equal.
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
    // Cleared before new rows are added, so that update_remove_buttons counts only those and
    // leaves the rows awaiting deletion alone.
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
    // A part that parse_time cannot read gives an empty optional and so a blank row.
    for (const QString& part : parts)
        add_time_row(parse_time(part));
}

QStringList MultiTimeEdit::times() const {
    QStringList result;
    for (QTimeEdit* edit : time_edits()) {
        if (is_explicitly_set(edit) || edit->time() != QTime(0, 0))
            result.append(formats::time_of_day_text(edit->time()));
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
