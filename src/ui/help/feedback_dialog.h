#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace ui {

// The feedback types and severities, in the order the combos offer them.
extern const QStringList FEEDBACK_TYPES;
extern const QStringList FEEDBACK_SEVERITIES;

// What the user filled in.
struct FeedbackReport {
    QString type;
    QString subject;
    QString severity;
    QString details;
    QString steps;
    bool include_system = true;
};

// The running system's name where the texts name "Windows" ("Windows" there, else "Linux", "macOS", ...).
QString system_name();
// One line describing the operating system: name, release and build as the platform reports them.
QString system_description();

// "[Tressvane] Bug Report: <trimmed subject>".
QString feedback_subject(const FeedbackReport& report);
// The report's lines joined with line breaks; `system` is the description the system line carries.
QString feedback_body(const FeedbackReport& report, const QString& system = system_description());
// "Subject: ...", an empty line, then the body.
QString feedback_clipboard_text(const FeedbackReport& report, const QString& system = system_description());
// Percent-encoding of the UTF-8 bytes, leaving ASCII letters, digits and "_.-~/" as they are.
QString percent_encoded(const QString& text);
// "mailto:<address>?subject=...&body=..." with both parts percent-encoded.
QString feedback_mailto(const QString& address, const QString& subject, const QString& body);

// Composes a bug report, feature request, feedback or support question and
// hands it to the e-mail program, or to the clipboard when none answers.
class FeedbackDialog : public QDialog {
    Q_OBJECT
public:
    explicit FeedbackDialog(QWidget* parent = nullptr, const QString& feedback_type = QStringLiteral("Bug Report"));

    FeedbackReport report() const;

    QComboBox* type_combo() const { return m_type; }
    QLineEdit* subject_edit() const { return m_subject; }
    QComboBox* severity_combo() const { return m_severity; }
    QTextEdit* details_edit() const { return m_details; }
    QTextEdit* steps_edit() const { return m_steps; }
    QCheckBox* system_check() const { return m_include_system; }
    QPushButton* copy_button() const { return m_copy; }
    QPushButton* email_button() const { return m_email; }

public Q_SLOTS:
    void copy_report();
    void open_email();

private:
    bool validate();

    QComboBox* m_type = nullptr;
    QLineEdit* m_subject = nullptr;
    QComboBox* m_severity = nullptr;
    QTextEdit* m_details = nullptr;
    QTextEdit* m_steps = nullptr;
    QCheckBox* m_include_system = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_email = nullptr;
};

} // namespace ui
