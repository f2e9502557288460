/*
 * Follows a feedback report from its fields to the clipboard or the mail program. The text
 * functions are checked first, on FeedbackReport values with exact results, then the dialog that
 * fills such a report, then the Help menu entries that open the dialog. Messages and opened
 * addresses are read back from the list in prompts::shown(). The clipboard is set to a known text
 * before each test, so a test can tell whether it was written to.
 */
#include "support/test_support.h"
#include "support/modal_driver.h"

#include "app_info.h"
#include "main_window.h"
#include "ui/common/prompts.h"
#include "ui/help/feedback_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTextEdit>
#include <QUrlQuery>
#include <QtTest>

using namespace ui;

namespace {

// No report could produce this text, so finding it still on the clipboard proves that nothing was
// copied.
const QString CLIPBOARD_SENTINEL = QStringLiteral("(left as it was)");

// Overwrites all three text fields, and leaving out the steps empties that one. Type, severity and
// the system check box keep what the dialog chose.
void fill(FeedbackDialog& dialog, const QString& subject, const QString& details, const QString& steps = QString()) {
    dialog.subject_edit()->setText(subject);
    dialog.details_edit()->setPlainText(details);
    dialog.steps_edit()->setPlainText(steps);
}

// The addresses handed to the desktop, through the one way the program has out to it.
QList<QUrl> opened_urls() {
    QList<QUrl> urls;
    // The list also holds message boxes, which are passed over here. The recorded text is taken as
    // already encoded, so a "%26" in it stays as it was sent and is not encoded a second time.
    for (const prompts::Shown& shown : prompts::shown()) {
        if (shown.kind == QStringLiteral("url"))
            urls.append(QUrl::fromEncoded(shown.text.toLatin1()));
    }
    return urls;
}

} // namespace

class TestFeedback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }

    void init() {
        tvx_test::reset_database();
        QGuiApplication::clipboard()->setText(CLIPBOARD_SENTINEL);
    }

    // ---- The report -------------------------------------------------------------

    void short_body_is_exact() {
        // The fields are type, subject, severity, details, steps and whether to add the
        // application information. Padding is put around the texts to show that it is trimmed, and
        // the steps are nothing but blanks.
        const FeedbackReport report{QStringLiteral("Bug Report"), QStringLiteral("  Fridge total wrong "),
                                    QStringLiteral("Moderate"),   QStringLiteral("\n  It shows 0 ml.  \n"),
                                    QStringLiteral("   \n "),     false};
        QCOMPARE(feedback_subject(report), QStringLiteral("[Tressvane] Bug Report: Fridge total wrong"));
        // Blank steps drop their whole section, heading included. With the last field false the
        // description passed in must not appear either, hence the word "unused".
        QCOMPARE(feedback_body(report, QStringLiteral("unused")),
                 QStringLiteral("Feedback type: Bug Report\nSeverity: Moderate\n\nDetails:\nIt shows 0 ml.\n\n"
                                "Sent from the Tressvane Feedback Center."));
    }

    void full_body_is_exact() {
        // The steps have blanks at both ends and a line break inside: the ends are trimmed, the
        // break between the two steps stays.
        const FeedbackReport report{QStringLiteral("Feature Request"),
                                    QStringLiteral("Dark calendar"),
                                    QStringLiteral("Minor"),
                                    QStringLiteral("Please add it."),
                                    QStringLiteral(" 1. Open Tools\n2. Look "),
                                    true};
        // The description is passed in, so the expected text does not depend on the machine. Its
        // label does: it is system_name(), filled in together with the version.
        QCOMPARE(feedback_body(report, QStringLiteral("TestOS 7 (kernel 1.2, x86_64)")),
                 QStringLiteral("Feedback type: Feature Request\nSeverity: Minor\n\nDetails:\nPlease add it.\n\n"
                                "Steps to reproduce:\n1. Open Tools\n2. Look\n\n--- Application information ---\n"
                                "Application: Tressvane\nVersion: %1\n%2: TestOS 7 (kernel 1.2, x86_64)\n\n"
                                "Sent from the Tressvane Feedback Center.")
                     .arg(tvx::APP_VERSION, system_name()));
        // The clipboard has no separate place for a subject, so it goes on a first line of its
        // own, followed by a blank line and the same body the email gets.
        QCOMPARE(feedback_clipboard_text(report, QStringLiteral("TestOS")),
                 QStringLiteral("Subject: [Tressvane] Feature Request: Dark calendar\n\n") +
                     feedback_body(report, QStringLiteral("TestOS")));
    }

    // Off Windows the texts name the running system; on Windows they stay as they are.
    void system_is_named_as_it_runs() {
        FeedbackDialog dialog;
#ifdef Q_OS_WIN
        QCOMPARE(system_name(), QStringLiteral("Windows"));
#else
        QVERIFY(!system_name().isEmpty());
        QVERIFY(!system_name().contains(QStringLiteral("Windows")));
        // Other systems are only required to have a name that is not Windows. The exact name is
        // checked for Linux alone.
        if (QSysInfo::kernelType() == QStringLiteral("linux"))
            QCOMPARE(system_name(), QStringLiteral("Linux"));
#endif
        QCOMPARE(dialog.system_check()->text(),
                 QStringLiteral("Include Tressvane version and %1 information").arg(system_name()));
        // The description has to contain the kernel version reported by Qt on the running machine.
        QVERIFY(system_description().contains(QSysInfo::kernelVersion()));
    }

    void percent_encoding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("kept as they are") << "AZaz09_.-~/"
                                          << "AZaz09_.-~/";
        // A blank becomes %20 and not "+", because mail programs may show a plus sign in a mailto
        // address as it is.
        QTest::newRow("blank and line break") << "a b\nc"
                                              << "a%20b%0Ac";
        // The percent sign is encoded too, as %25. Otherwise typed text such as "%3A" would come
        // out as a colon after decoding.
        QTest::newRow("delimiters") << "&?=#+%:@"
                                    << "%26%3F%3D%23%2B%25%3A%40";
        // The encoding works on UTF-8 bytes, not on QChar units: "é" gives two bytes (C3 A9) and
        // the syringe, which is a surrogate pair in QString, gives four (F0 9F 92 89).
        QTest::newRow("UTF-8 bytes") << "é💉"
                                     << "%C3%A9%F0%9F%92%89";
    }

    void percent_encoding() {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(percent_encoded(text), encoded);
    }

    // ---- The dialog -------------------------------------------------------------

    void type_is_preselected_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("selected");
        QTest::newRow("Support Question") << "Support Question"
                                          << "Support Question";
        QTest::newRow("Feature Request") << "Feature Request"
                                         << "Feature Request";
        // A type that is not in the list falls back to Bug Report, and the next row shows that the
        // match is case-sensitive.
        QTest::newRow("unknown") << "Complaint"
                                 << "Bug Report";
        QTest::newRow("wrong case") << "bug report"
                                    << "Bug Report";
    }

    void type_is_preselected() {
        QFETCH(QString, given);
        QFETCH(QString, selected);
        FeedbackDialog dialog(nullptr, given);
        QCOMPARE(dialog.type_combo()->currentText(), selected);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tressvane Feedback"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.severity_combo()->currentText(), QStringLiteral("Minor"));
        // The system information is included unless the user unticks it, so a test that wants the
        // short report has to clear this box itself.
        QVERIFY(dialog.system_check()->isChecked());
        QCOMPARE(dialog.email_button()->objectName(), QStringLiteral("PrimaryButton"));
    }

    void validation_stops_both_actions_data() {
        QTest::addColumn<bool>("email");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Two blanks count as no subject, just as the blanks and line break in the next row count
        // as no details.
        QTest::newRow("copy, no subject") << false << "  "
                                          << "Something"
                                          << "Subject Needed"
                                          << "Please enter a brief subject.";
        QTest::newRow("copy, no details") << false << "Totals"
                                          << " \n "
                                          << "Details Needed"
                                          << "Please describe the issue or suggestion.";
        // Both fields are empty here. The subject is checked first, and the user gets one message
        // and not two.
        QTest::newRow("email, no subject") << true << ""
                                           << ""
                                           << "Subject Needed"
                                           << "Please enter a brief subject.";
        QTest::newRow("email, no details") << true << "Totals"
                                           << ""
                                           << "Details Needed"
                                           << "Please describe the issue or suggestion.";
    }

    void validation_stops_both_actions() {
        QFETCH(bool, email);
        QFETCH(QString, subject);
        QFETCH(QString, details);
        QFETCH(QString, title);
        QFETCH(QString, text);
        FeedbackDialog dialog;
        fill(dialog, subject, details);
        (email ? dialog.email_button() : dialog.copy_button())->click();

        // A single entry means the check stopped the action: no second message followed and no
        // address was opened.
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("information"));
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(prompts::last_shown().text, text);
        // The field to be corrected must receive the focus. The casts give both branches one type,
        // as a QLineEdit pointer and a QTextEdit pointer have no common type for the conditional
        // operator.
        QWidget* expected_focus = title == QStringLiteral("Subject Needed")
                                      ? static_cast<QWidget*>(dialog.subject_edit())
                                      : static_cast<QWidget*>(dialog.details_edit());
        // The dialog is not shown in this test. QWidget::focusWidget() still reports the child
        // that last asked for focus, where the application-wide one would need an active window.
        QCOMPARE(dialog.focusWidget(), expected_focus);
        QCOMPARE(QGuiApplication::clipboard()->text(), CLIPBOARD_SENTINEL);
        QVERIFY(opened_urls().isEmpty());
        // Rejected is also the value of a dialog that has not been finished, so this shows that
        // accept() was not called.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void copy_report_keeps_the_dialog_open() {
        FeedbackDialog dialog(nullptr, QStringLiteral("General Feedback"));
        fill(dialog, QStringLiteral("Nice"), QStringLiteral("Works well."));
        // Without this the expected text would need the version and system of the running machine.
        dialog.system_check()->setChecked(false);
        // Shown first, so that isVisible() at the end can tell an open dialog from one that was
        // closed by the copy.
        dialog.show();
        dialog.copy_button()->click();
        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            QStringLiteral("Subject: [Tressvane] General Feedback: Nice\n\nFeedback type: General Feedback\n"
                           "Severity: Minor\n\nDetails:\nWorks well.\n\nSent from the Tressvane Feedback Center."));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Report Copied"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("The report was copied to your clipboard. You can paste "
                                                            "it into an email or message."));
        QVERIFY(dialog.isVisible());
    }

    // "&", "?" and line breaks survive the address: each part decodes back to what was typed.
    void email_address_survives_intact() {
        FeedbackDialog dialog;
        // Each of these characters would do harm if left bare: "&" would start a new part of the
        // query, "%" would start an escape, and a line break is not allowed in an address.
        fill(dialog, QStringLiteral("Fridge & freezer? 100%"), QStringLiteral("Line one\nLine two & more?"));
        dialog.email_button()->click();

        const QList<QUrl> opened = opened_urls();
        QCOMPARE(opened.size(), 1);
        const QUrl url = opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(), tvx::SUPPORT_EMAIL);
        // The encoded form is compared before any decoding, because only there can a typed "&"
        // (%26) be told from the one that separates subject and body. "100%" has to appear as
        // "100%25".
        const QString encoded = QString::fromLatin1(url.toEncoded());
        QVERIFY2(encoded.startsWith(QStringLiteral("mailto:") + tvx::SUPPORT_EMAIL +
                                    QStringLiteral("?subject=%5BTressvane%5D%20Bug%20Report%3A%20Fridge%20%26%20"
                                                   "freezer%3F%20100%25&body=Feedback%20type%3A%20Bug%20Report%0A")),
                 qPrintable(encoded));
        // The query is split at bare "&" signs. If the one in "Line two & more?" were not encoded,
        // the body would end in front of it.
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("[Tressvane] Bug Report: Fridge & freezer? 100%"));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), feedback_body(dialog.report()));
        QVERIFY(feedback_body(dialog.report()).contains(QStringLiteral("Line one\nLine two & more?")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The one entry is the address itself, so a successful hand-over shows no message.
        QCOMPARE(prompts::shown().size(), 1);
    }

    void no_email_program_copies_instead() {
        FeedbackDialog dialog;
        fill(dialog, QStringLiteral("Crash"), QStringLiteral("On start."), QStringLiteral("1. Start"));
        dialog.show();
        // Has to be set before the click, as it decides how the next attempt to open an address
        // turns out.
        prompts::set_next_open_result(false);
        dialog.email_button()->click();

        // The address was still tried once. Copying is the fallback after that attempt and does
        // not replace it.
        QCOMPARE(opened_urls().size(), 1);
        QCOMPARE(opened_urls().first().scheme(), QStringLiteral("mailto"));
        // The dialog stays open after the failure, so its report can be read again and must equal
        // what was copied.
        QCOMPARE(QGuiApplication::clipboard()->text(), feedback_clipboard_text(dialog.report()));
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Email Program Not Available"));
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("%1 could not open an email program. The report has been copied to your clipboard. "
                                "Please email it to %2.")
                     .arg(system_name(), tvx::SUPPORT_EMAIL));
        QVERIFY(dialog.isVisible());
        // Failing to open the mail program must not count as sent, so the dialog is not accepted.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // ---- The Help menu ----------------------------------------------------------

    void help_menu_opens_the_dialog_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("type");
        QTest::newRow("bug") << "Report a Bug..."
                             << "Bug Report";
        QTest::newRow("feature") << "Suggest a Feature..."
                                 << "Feature Request";
        QTest::newRow("support") << "Contact Support..."
                                 << "Support Question";
    }

    void help_menu_opens_the_dialog() {
        QFETCH(QString, entry);
        QFETCH(QString, type);
        MainWindow window;
        QAction* action = nullptr;
        // The menu is found by its object name and the entry by its visible text, dots included. A
        // renamed entry leaves the pointer null, and the check after the loop ends the test before
        // it is used.
        for (QAction* candidate : window.menuBar()->findChild<QMenu*>(QStringLiteral("HelpMenu"))->actions()) {
            if (candidate->text() == entry)
                action = candidate;
        }
        QVERIFY(action);
        // Filled in by the handler below while the dialog is open, and compared once it has
        // closed.
        QString selected;
        QWidget* parent = nullptr;
        tvx_test::ModalDriver driver;
        // The handler has to be registered before trigger(), which does not return while the modal
        // dialog is open. Its reject() ends the dialog. Capturing by reference works because the
        // handler runs while this function is still waiting.
        driver.expect<FeedbackDialog>([&](FeedbackDialog* dialog) {
            selected = dialog->type_combo()->currentText();
            parent = dialog->parentWidget();
            dialog->reject();
        });
        action->trigger();
        // Nothing pending means the expected dialog really came up. If it had not, the handler
        // would not have run and the values below would still be empty.
        QCOMPARE(driver.pending(), 0);
        QVERIFY2(driver.unexpected().isEmpty(), qPrintable(driver.unexpected().join(u',')));
        QCOMPARE(selected, type);
        // The main window must be the parent, which ties the modal dialog to it and keeps it in
        // front.
        QCOMPARE(parent, &window);
    }
};

QTEST_MAIN(TestFeedback)
#include "test_feedback.moc"
