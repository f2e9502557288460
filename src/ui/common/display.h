#pragma once

#include <QComboBox>
#include <QDateTime>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QSpinBox>
#include <QString>
#include <QTimeEdit>
#include <QVariant>

class QLabel;
class QLayout;
class QWheelEvent;

// Display helpers every screen shares: reading typed numbers, printing numbers
// and dates, judging expiry and discard dates, category icons, summary cards.
namespace ui {

// True when the value is held as a number (a stored REAL or INTEGER), not as
// text, whether or not that text reads as one.
bool holds_number(const QVariant& value);

// The value as a number, or the default when it is empty or no finite number
// ("inf" and "nan" give the default too).
double safe_float(const QVariant& value, double default_value = 0.0);
// The Home board's reading: empty, missing or zero give 0.0; only text that is
// no finite number gives the default.
double safe_float_home(const QVariant& value, double default_value = 0.0);

// Short text for a number: whole values without a decimal point, others in
// fixed point with trailing zeros removed (ties of the stored double round to even);
// a value that is not finite (typed "nan" or "inf") prints as a dash.
QString fmt_num(const QVariant& value, int decimals = 2);

// A count with its noun, plural unless the count is one: "1 vial", "2 vials",
// "0 boxes". Units of measure ("mg", "ml", "units") stay as they are.
QString counted(double count, const QString& noun);

// MM/DD/YY for an ISO date, "Not set" for nothing, other text unchanged.
QString pretty_date(const QVariant& iso_date);
// A moment as the program writes it: the cards' date and the schedules' time
// of day, "01/02/27, 6:09 PM".
QString date_time_text(const QDateTime& local_time);
// "1023 bytes", "2.0 KB", "5.00 MB".
QString file_size_text(qint64 bytes);

struct DateStatus {
    QString state; // "", "ok", "soon" or "expired"
    QString text;
};
DateStatus expiration_status(const QVariant& iso_date);
DateStatus discard_status(const QVariant& iso_date);

// Icon for a peptide category (the common rules).
QString get_icon(const QString& category);
// Icon of the reference library; the catalogue also knows "Longevity".
QString get_library_icon(const QString& category, bool catalogue = false);

// Empties a layout; widgets are scheduled for deletion, nested layouts cleared too.
void clear_layout(QLayout* layout);

// An empty frame with the given object name.
QFrame* card(const QString& object_name, QWidget* parent = nullptr);

// A small card: the value in magenta over a muted title.
class SummaryCard : public QFrame {
    Q_OBJECT
public:
    SummaryCard(const QString& title, const QVariant& value, QWidget* parent = nullptr, bool default_spacing = false);
    void set_value(const QVariant& value);

private:
    QLabel* m_value = nullptr;
};

// Input widgets deaf to the mouse wheel, so scrolling a long form never
// changes the field under the pointer; the wheel goes to the scrolling parent.
class NoWheelComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class NoWheelDateEdit : public QDateEdit {
    Q_OBJECT
public:
    using QDateEdit::QDateEdit;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class NoWheelSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class NoWheelDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class NoWheelTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    using QTimeEdit::QTimeEdit;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace ui
