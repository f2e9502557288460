/*
 * Turns a filled-in form into a plain-text report and passes it on through a mailto link or the
 * clipboard. The free functions do the text work on a FeedbackReport value and touch no widget;
 * the dialog gathers the fields with report() and calls them. Both buttons go through validate()
 * first and share the same subject and body builders, so a mailed and a copied report read alike.
 * When the link cannot be opened, the e-mail route falls back to the clipboard.
 */
#include "ui/help/feedback_dialog.h"

#include "app_info.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/form_parts.h"
#include "ui/common/prompts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

// The chosen text itself goes into the subject and body, and the constructor finds the preselected
// type by exact match. Rewording an entry therefore means changing the callers that pass it too,
// including the "Bug Report" default in the header.
const QStringList FEEDBACK_TYPES = {QStringLiteral("Bug Report"), QStringLiteral("Feature Request"),
                                    QStringLiteral("General Feedback"), QStringLiteral("Support Question")};
// The constructor sets no index for this combo, so a fresh form starts on the first entry.
const QStringList FEEDBACK_SEVERITIES = {QStringLiteral("Minor"), QStringLiteral("Moderate"),
                                         QStringLiteral("Critical / Cannot Continue")};

// Elsewhere than on Windows the lookup goes from the specific to the general: product type, then
// kernel, then Qt's readable name. On Ubuntu, for example, the product "ubuntu" matches neither
// product test, and the kernel "linux" then gives "Linux".
QString system_name() {
#ifdef Q_OS_WIN
    return QStringLiteral("Windows");
#else
    const QString product = QSysInfo::productType();
    if (product == QStringLiteral("macos") || product == QStringLiteral("osx"))
        return QStringLiteral("macOS");
    // Has to come before the kernel table: Android runs on a Linux kernel and would be reported as
    // "Linux" there.
    if (product == QStringLiteral("android"))
        return QStringLiteral("Android");
    static const QHash<QString, QString> kernels = {
        {QStringLiteral("linux"), QStringLiteral("Linux")},   {QStringLiteral("freebsd"), QStringLiteral("FreeBSD")},
        {QStringLiteral("netbsd"), QStringLiteral("NetBSD")}, {QStringLiteral("openbsd"), QStringLiteral("OpenBSD")},
        {QStringLiteral("darwin"), QStringLiteral("macOS")},
    };
    const QString kernel = QSysInfo::kernelType();
    if (kernels.contains(kernel))
        return kernels.value(kernel);
    // For a kernel not in the table, the raw kernel word is the last resort when Qt has no
    // readable name.
    const QString pretty = QSysInfo::prettyProductName();
    return pretty.isEmpty() ? kernel : pretty;
#endif
}

// The architecture is that of the processor the program is running on, which can differ from the
// one it was built for.
QString system_description() {
    return QStringLiteral("%1 (%2 %3, %4)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture());
}

QString feedback_subject(const FeedbackReport& report) {
    // Passing all three values to one arg() call fills the placeholders in a single pass, so a
    // subject that itself contains "%2" or "%3" stays as typed. Chained calls would replace those
    // too.
    return QStringLiteral("[%1] %2: %3").arg(tvx::APP_NAME, report.type, report.subject.trimmed());
}

// Builds a list of lines in which each empty QString becomes a blank line when joined. Trimming
// happens here, because report() delivers the text boxes as typed.
QString feedback_body(const FeedbackReport& report, const QString& system) {
    QStringList lines = {
        QStringLiteral("Feedback type: ") + report.type,
        QStringLiteral("Severity: ") + report.severity,
        QString(),
        QStringLiteral("Details:"),
        report.details.trimmed(),
    };
    // Steps of nothing but spaces or line breaks count as absent, so no heading is left standing
    // without text.
    if (!report.steps.trimmed().isEmpty())
        lines << QString() << QStringLiteral("Steps to reproduce:") << report.steps.trimmed();
    // `system` is used only inside this branch. Since + binds tighter than <<, each label and its
    // value are joined first and go in as one line.
    if (report.include_system)
        lines << QString() << QStringLiteral("--- Application information ---")
              << QStringLiteral("Application: ") + tvx::APP_NAME << QStringLiteral("Version: ") + tvx::APP_VERSION
              << system_name() + QStringLiteral(": ") + system;
    lines << QString() << QStringLiteral("Sent from the Tressvane Feedback Center.");
    return lines.join(u'\n');
}

// The clipboard has no separate subject field, so the subject is written into the text. Nothing is
// percent-encoded here, as people read this directly.
QString feedback_clipboard_text(const FeedbackReport& report, const QString& system) {
    return QStringLiteral("Subject: ") + feedback_subject(report) + QStringLiteral("\n\n") +
           feedback_body(report, system);
}

// For example, a space becomes "%20", a line break "%0A" and "é" the two bytes "%C3%A9". The
// result is pure ASCII, so reading it back as Latin-1 loses nothing.
QString percent_encoded(const QString& text) {
    // toPercentEncoding keeps letters, digits and "-._~"; "/" stays too.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("/")));
}

// Subject and body must be encoded before they are joined: a bare "&" in the subject would end it
// and begin another field, whereas "A & B" travels as "A%20%26%20B". The address is inserted as
// given, so it must already be valid in a link.
QString feedback_mailto(const QString& address, const QString& subject, const QString& body) {
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + percent_encoded(subject) +
           QStringLiteral("&body=") + percent_encoded(body);
}

// ---- FeedbackDialog ---------------------------------------------------------

FeedbackDialog::FeedbackDialog(QWidget* parent, const QString& feedback_type) : QDialog(parent) {
    setObjectName(QStringLiteral("FeedbackDialog"));
    setWindowTitle(tvx::APP_NAME + QStringLiteral(" Feedback"));
    setModal(true);
    setStyleSheet(inventory_dialog_style());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(14);
    layout->addWidget(text_label(QStringLiteral("💬 Feedback Center"), QStringLiteral("SectionTitle"), this, false));
    layout->addWidget(text_label(
        QStringLiteral("Send a bug report, feature idea, or support question directly from the app. Your default "
                       "email program will open with the report filled in for you to review before sending."),
        QStringLiteral("MutedText"), this));

    auto* form = new QFormLayout();
    form->setSpacing(10);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("FeedbackType"));
    m_type->addItems(FEEDBACK_TYPES);
    // indexOf gives -1 for an unknown type, which would leave the combo without a selection and
    // the report without a type. Raising it to 0 selects "Bug Report" instead.
    m_type->setCurrentIndex(std::max<qsizetype>(0, FEEDBACK_TYPES.indexOf(feedback_type)));
    m_subject =
        line_field(QStringLiteral("FeedbackSubject"), QStringLiteral("Briefly describe the issue or idea"), this);
    m_severity = new QComboBox(this);
    m_severity->setObjectName(QStringLiteral("FeedbackSeverity"));
    m_severity->addItems(FEEDBACK_SEVERITIES);
    form->addRow(QStringLiteral("Type:"), m_type);
    form->addRow(QStringLiteral("Subject:"), m_subject);
    form->addRow(QStringLiteral("Severity:"), m_severity);
    align_form_labels(form);
    layout->addLayout(form);

    layout->addWidget(text_label(QStringLiteral("What happened, or what would you like to suggest?"),
                                 QStringLiteral("CardTitle"), this));
    m_details = notes_field(this, QStringLiteral("FeedbackDetails"), 130,
                            QStringLiteral("Please include what you expected to happen and what actually happened."));
    layout->addWidget(m_details);
    layout->addWidget(
        text_label(QStringLiteral("Steps to reproduce the problem (optional)"), QStringLiteral("CardTitle"), this));
    m_steps = notes_field(this, QStringLiteral("FeedbackSteps"), 90,
                          QStringLiteral("Example: 1. Open Freezer  2. Select a vial  3. Click Mix Vial..."));
    layout->addWidget(m_steps);

    m_include_system =
        new QCheckBox(QStringLiteral("Include Tressvane version and %1 information").arg(system_name()), this);
    m_include_system->setObjectName(QStringLiteral("FeedbackIncludeSystem"));
    m_include_system->setChecked(true);
    layout->addWidget(m_include_system);
    layout->addWidget(text_label(QStringLiteral("Inventory, schedules, dose history, and personal research data are "
                                                "not attached automatically."),
                                 QStringLiteral("MutedText"), this));

    m_email = add_dialog_buttons(this, layout, QStringLiteral("Open Email to Send"), QStringLiteral("PrimaryButton"),
                                 QStringLiteral("FeedbackCancel"));
    m_copy = new QPushButton(QStringLiteral("Copy Report"), this);
    m_copy->setObjectName(QStringLiteral("FeedbackCopy"));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // trigger the copy.
    m_copy->setAutoDefault(false);
    // The button row ends the layout: stretch, Cancel, the main button; Copy Report goes first.
    if (auto* row = qobject_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout()))
        row->insertWidget(1, m_copy);
    // 640 × 620 at least, and never less than the content needs (the two text boxes keep their heights).
    setMinimumSize(layout->minimumSize().expandedTo(QSize(640, 620)));
    connect(m_copy, &QPushButton::clicked, this, &FeedbackDialog::copy_report);
    connect(m_email, &QPushButton::clicked, this, &FeedbackDialog::open_email);
}

// The values must follow the field order of FeedbackReport. The first five are all strings, so two
// swapped ones would still compile and end up under the wrong headings.
FeedbackReport FeedbackDialog::report() const {
    return {m_type->currentText(),    m_subject->text(),      m_severity->currentText(),
            m_details->toPlainText(), m_steps->toPlainText(), m_include_system->isChecked()};
}

// Stops at the first missing field, so the user sees one message at a time and the focus lands on
// the field to fill in. Text made only of white space counts as missing; the steps are optional
// and not checked.
bool FeedbackDialog::validate() {
    if (m_subject->text().trimmed().isEmpty()) {
        prompts::information(this, QStringLiteral("Subject Needed"), QStringLiteral("Please enter a brief subject."));
        m_subject->setFocus();
        return false;
    }
    if (m_details->toPlainText().trimmed().isEmpty()) {
        prompts::information(this, QStringLiteral("Details Needed"),
                             QStringLiteral("Please describe the issue or suggestion."));
        m_details->setFocus();
        return false;
    }
    return true;
}

// Leaves the dialog open, so the user can still edit the report or go on to e-mail it.
void FeedbackDialog::copy_report() {
    if (!validate())
        return;
    QGuiApplication::clipboard()->setText(feedback_clipboard_text(report()));
    prompts::information(
        this, QStringLiteral("Report Copied"),
        QStringLiteral("The report was copied to your clipboard. You can paste it into an email or message."));
}

void FeedbackDialog::open_email() {
    if (!validate())
        return;
    // Taken once, so the link and the clipboard fallback are built from the same field values.
    const FeedbackReport current = report();
    const QString address = feedback_mailto(tvx::SUPPORT_EMAIL, feedback_subject(current), feedback_body(current));
    // The link is already percent-encoded, so it is parsed with fromEncoded, which reads it as an
    // encoded URL.
    if (prompts::open_url(QUrl::fromEncoded(address.toUtf8()))) {
        // The dialog closes once the link has been opened; whether the user then sends the message
        // is not known here.
        accept();
        return;
    }
    // After a failed open the dialog stays up with its text intact, and the message names the
    // address because the copied report does not contain it as a recipient.
    QGuiApplication::clipboard()->setText(feedback_clipboard_text(current));
    prompts::warning(this, QStringLiteral("Email Program Not Available"),
                     QStringLiteral("%1 could not open an email program. The report has been copied to your "
                                    "clipboard. Please email it to %2.")
                         .arg(system_name(), tvx::SUPPORT_EMAIL));
}

} // namespace ui
