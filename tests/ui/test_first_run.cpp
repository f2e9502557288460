/*
 * Drives the disclaimer, welcome and initial setup dialogs the way a user would, by ticking boxes,
 * typing names and clicking buttons, then reads back labels, dialog results and stored settings.
 * The dialogs are shown with show() and not run modally, so each click is handled at once and
 * result() can be checked on the next line. Messages raised by the wizard are read from
 * prompts::shown() and prompts::last_shown(). The database is reset before every test and every
 * data row, so the counts of people and settings start from a known state. The static helpers at
 * the end find labels by object name and walk the wizard to its storage page.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "peptide_library.h"
#include "ui/first_run/disclaimer_dialog.h"
#include "ui/first_run/initial_setup_wizard.h"
#include "ui/common/prompts.h"
#include "ui/first_run/welcome_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace ui;

using namespace db;

// Qt Test runs the private slots as tests, in declaration order. A slot whose name ends in _data
// fills the table for the slot with the same name without that ending, which then runs once per
// row and reads its columns with QFETCH by name.
class TestFirstRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, whereas init() runs again before every test and every data
    // row. Shared environment set-up belongs here and state that a test may change belongs in
    // init().
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    // ---- Disclaimer -----------------------------------------------------------

    void disclaimer_texts() {
        DisclaimerDialog accepting(nullptr, true);
        QCOMPARE(accepting.windowTitle(), QStringLiteral("Tressvane Disclaimer"));
        QCOMPARE(accepting.minimumSize(), QSize(700, 610));
        QCOMPARE(accepting.size(), QSize(760, 680));
        QCOMPARE(label(accepting, "DisclaimerTitle")->text(), QStringLiteral("Important Disclaimer"));
        QCOMPARE(label(accepting, "DisclaimerIntro")->text(),
                 QStringLiteral("Please read this information carefully before using Tressvane."));
        QLabel* body = label(accepting, "DisclaimerBody");
        // The label is compared with the constant itself, so rewording the disclaimer does not
        // break this line. The paragraph checks below do pin its shape: five paragraphs separated
        // by blank lines, with fixed openings for the first and the last.
        QCOMPARE(body->text(), DISCLAIMER_BODY);
        QVERIFY(body->wordWrap());
        QVERIFY(body->textInteractionFlags() & Qt::TextSelectableByMouse);
        const QStringList paragraphs = DISCLAIMER_BODY.split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 5);
        QVERIFY(paragraphs.first().startsWith(QStringLiteral("Tressvane is intended solely")));
        QVERIFY(paragraphs.last().startsWith(QStringLiteral("By using Tressvane, you acknowledge")));
        QCOMPARE(DISCLAIMER_REVISION, QStringLiteral("1"));

        QStringList acknowledgements;
        // The four texts are labels of their own beside the check boxes, all sharing one object
        // name. They come back in the order they were created, which is the order the list below
        // expects.
        for (QLabel* text : accepting.findChildren<QLabel*>(QStringLiteral("AcknowledgementText")))
            acknowledgements.append(text->text());
        QCOMPARE(acknowledgements,
                 (QStringList{QStringLiteral("I understand that all calculations, schedules, dosages, and reminders "
                                             "should be independently verified."),
                              QStringLiteral("I understand that I am responsible for verifying information before "
                                             "relying on or using it."),
                              QStringLiteral("I understand that this software is an organizational and "
                                             "record-keeping tool only and does not provide medical advice."),
                              QStringLiteral("I have read and accept this disclaimer.")}));
        // The ampersand is shown, not taken as a shortcut marker.
        QCOMPARE(accepting.continue_button()->text(), QStringLiteral("I Agree && Continue"));
        QVERIFY(accepting.continue_button()->isDefault());
    }

    // Character i of "checks" is the state wanted for box i, so "1101" leaves only the third box
    // clear. The rows with three ticks leave out the fourth, the first and the third box in turn;
    // the second is covered by the unchecking test below.
    void disclaimer_gating_data() {
        QTest::addColumn<QString>("checks");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none") << "0000" << false;
        QTest::newRow("first three") << "1110" << false;
        QTest::newRow("last three") << "0111" << false;
        QTest::newRow("all but the third") << "1101" << false;
        QTest::newRow("all four") << "1111" << true;
    }

    void disclaimer_gating() {
        QFETCH(QString, checks);
        QFETCH(bool, enabled);
        DisclaimerDialog dialog(nullptr, true);
        QCOMPARE(dialog.acknowledgements().size(), 4);
        // Checked before any box is touched, because the "none" row sets boxes to the state they
        // already have and would not show on its own that the button starts disabled.
        QVERIFY(!dialog.continue_button()->isEnabled());
        for (int i = 0; i < 4; ++i)
            dialog.acknowledgements().at(i)->setChecked(checks.at(i) == QLatin1Char('1'));
        QCOMPARE(dialog.continue_button()->isEnabled(), enabled);
    }

    void disclaimer_unchecking_disables_again() {
        DisclaimerDialog dialog(nullptr, true);
        for (QCheckBox* check : dialog.acknowledgements())
            check->setChecked(true);
        QVERIFY(dialog.continue_button()->isEnabled());
        // One cleared box out of four is enough to disable the button, and ticking it again is
        // enough to enable it, so the state must be worked out anew on every toggle and not just
        // once when the last box is ticked.
        dialog.acknowledgements().at(1)->setChecked(false);
        QVERIFY(!dialog.continue_button()->isEnabled());
        dialog.acknowledgements().at(1)->setChecked(true);
        QVERIFY(dialog.continue_button()->isEnabled());
    }

    void disclaimer_text_press_toggles_its_box() {
        DisclaimerDialog dialog(nullptr, true);
        // Mouse events are sent to the centre of the label, so the dialog is shown first to give
        // the labels their laid-out size and place.
        dialog.show();
        const QList<QLabel*> texts = dialog.findChildren<QLabel*>(QStringLiteral("AcknowledgementText"));
        QCOMPARE(texts.size(), 4);
        // Text and box are paired by position: pressing text 2 must tick box 2 and leave box 0
        // alone. The second press clears it again, so the text toggles its box and does not merely
        // set it.
        QTest::mouseClick(texts.at(2), Qt::LeftButton);
        QVERIFY(dialog.acknowledgements().at(2)->isChecked());
        QVERIFY(!dialog.acknowledgements().at(0)->isChecked());
        QTest::mouseClick(texts.at(2), Qt::LeftButton);
        QVERIFY(!dialog.acknowledgements().at(2)->isChecked());
        // All boxes are clear at this point, since box 2 was ticked and then cleared. One press on
        // each text therefore leaves all four ticked; a box still ticked from above would be
        // cleared instead.
        for (QLabel* text : texts)
            QTest::mouseClick(text, Qt::LeftButton);
        QVERIFY(dialog.continue_button()->isEnabled());
    }

    void disclaimer_acceptance_results() {
        {
            DisclaimerDialog dialog(nullptr, true);
            dialog.show();
            for (QCheckBox* check : dialog.acknowledgements())
                check->setChecked(true);
            dialog.continue_button()->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            DisclaimerDialog dialog(nullptr, true);
            dialog.show();
            dialog.findChild<QPushButton*>(QStringLiteral("ExitButton"))->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        {
            // Disabled, so a click cannot accept it.
            DisclaimerDialog dialog(nullptr, true);
            dialog.show();
            // QDialog::Accepted is 1 and QDialog::Rejected is 0, so -1 is a marker that neither
            // ending can produce. If it is still there after the click, the dialog was not ended;
            // Escape then replaces it with 0.
            dialog.setResult(-1);
            dialog.continue_button()->click();
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.result(), -1);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // The dialog itself stores nothing.
        QVERIFY(get_app_setting(QStringLiteral("disclaimer_accepted_revision")).isEmpty());
    }

    void disclaimer_read_only() {
        // With the default arguments the dialog only shows the text: no parent, no acceptance
        // asked for, another intro line and no boxes.
        DisclaimerDialog dialog;
        QVERIFY(!dialog.requires_acceptance());
        QCOMPARE(label(dialog, "DisclaimerIntro")->text(),
                 QStringLiteral("Tressvane is an organizational and record-keeping tool."));
        QCOMPARE(label(dialog, "DisclaimerBody")->text(), DISCLAIMER_BODY);
        QVERIFY(dialog.findChildren<QCheckBox*>().isEmpty());
        QVERIFY(dialog.findChildren<QLabel*>(QStringLiteral("AcknowledgementText")).isEmpty());
        // The search has no name, so it finds every push button in the dialog. A count of one
        // proves that neither the Exit nor the Continue button is created in this mode.
        const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("Close"));
        QVERIFY(buttons.first()->isDefault());
        dialog.show();
        buttons.first()->click();
        // Closing the read-only dialog counts as accepted, although nothing was agreed to. Code
        // that wants to know whether the user consented has to look at requires_acceptance() as
        // well as the result.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // ---- Welcome screen -------------------------------------------------------

    void welcome_lists_the_features_in_order() {
        WelcomeScreen welcome;
        QCOMPARE(welcome.windowTitle(), QStringLiteral("Welcome to Tressvane"));
        QCOMPARE(welcome.size(), QSize(580, 720));
        QCOMPARE(welcome.minimumSize(), QSize(500, 600));
        QCOMPARE(label(welcome, "WelcomeTitle")->text(), QStringLiteral("🧬 Tressvane"));
        QCOMPARE(label(welcome, "WelcomeTagline")->text(), QStringLiteral("Your personal injectable protocol tracker"));
        QCOMPARE(label(welcome, "WelcomeLead")->text(), QStringLiteral("Here's what you can do with Tressvane:"));
        const QStringList expected_titles = {
            QStringLiteral("Track Every Injectable"),  QStringLiteral("Shared Vials for Everyone at Home"),
            QStringLiteral("Full Inventory Tracking"), QStringLiteral("Smart Scheduling"),
            QStringLiteral("Built-in Calculators"),    QStringLiteral("BAC Water Auto-Tracking"),
            QStringLiteral("Injectable Library"),      QStringLiteral("Complete Dose History"),
        };
        const QStringList expected_icons = {
            QStringLiteral("💉"),    QStringLiteral("👥"), QStringLiteral("🧊"), QStringLiteral("📅"),
            QStringLiteral("🧮"), QStringLiteral("💧"), QStringLiteral("📚"),    QStringLiteral("📖"),
        };
        // The cards are used by position from here on: index 1 is the shared vials card, 4 the
        // calculators and 6 the library. Adding or moving a card means changing both expected
        // lists and these indexes.
        const QList<QFrame*> cards = welcome.findChildren<QFrame*>(QStringLiteral("FeatureCard"));
        QCOMPARE(cards.size(), 8);
        QStringList titles;
        QStringList icons;
        // Title, icon and description are looked up inside their own card, so a card that lacks
        // one of them cannot borrow it from a neighbour and shift the lists.
        for (QFrame* card : cards) {
            titles.append(card->findChild<QLabel*>(QStringLiteral("FeatureTitle"))->text());
            icons.append(card->findChild<QLabel*>(QStringLiteral("FeatureIcon"))->text());
            QVERIFY(card->findChild<QLabel*>(QStringLiteral("FeatureDescription"))->wordWrap());
        }
        QCOMPARE(titles, expected_titles);
        QCOMPARE(icons, expected_icons);
        QVERIFY(cards.at(4)
                    ->findChild<QLabel*>(QStringLiteral("FeatureDescription"))
                    ->text()
                    .endsWith(QStringLiteral("reconstitution volumes — all offline.")));
        // The texts say what the program is: any number of profiles, the library's real size.
        const auto description = [&cards](int index) {
            return cards.at(index)->findChild<QLabel*>(QStringLiteral("FeatureDescription"))->text();
        };
        QVERIFY(!description(1).contains(QStringLiteral("two people")));
        // The expected number is built from the library's own size, so a description with a number
        // typed in by hand fails as soon as the library grows. The literal 59 below has to be
        // updated along with the library.
        QVERIFY(description(6).startsWith(
            QStringLiteral("Browse %1 pre-loaded peptides").arg(tvx::PEPTIDE_LIBRARY.size())));
        QCOMPARE(tvx::PEPTIDE_LIBRARY.size(), 59);
    }

    void welcome_results() {
        {
            WelcomeScreen welcome;
            // The title bar is there but offers no close button. Escape still ends the screen, as
            // the second block shows, so the caller can get Rejected as well as Accepted.
            QVERIFY(!(welcome.windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(welcome.windowFlags() & Qt::WindowTitleHint);
            welcome.show();
            auto* start = welcome.findChild<QPushButton*>(QStringLiteral("StartBtn"));
            QCOMPARE(start->text(), QStringLiteral("Get Started →"));
            start->click();
            QCOMPARE(welcome.result(), int(QDialog::Accepted));
        }
        {
            WelcomeScreen welcome;
            welcome.show();
            welcome.setResult(-1);
            QTest::keyClick(&welcome, Qt::Key_Escape);
            QCOMPARE(welcome.result(), int(QDialog::Rejected));
        }
        // Checked after both endings, accepted and rejected. One row is the whole content of
        // app_settings here, so a setting added by the screen or by the reset database would
        // change this number.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM app_settings")).toInt(), 1);
    }

    // ---- Initial setup --------------------------------------------------------

    void setup_pages_and_buttons() {
        InitialSetupWizard setup;
        QCOMPARE(setup.windowTitle(), QStringLiteral("Welcome to Tressvane"));
        QCOMPARE(setup.minimumSize(), QSize(720, 520));
        setup.show();
        QCOMPARE(setup.current_page(), 0);
        QVERIFY(!setup.back_button()->isEnabled());
        QCOMPARE(setup.next_button()->text(), QStringLiteral("Next"));
        QCOMPARE(page_title(setup), QStringLiteral("🧬 Welcome to Tressvane"));

        setup.next_button()->click();
        QCOMPARE(page_title(setup), QStringLiteral("👥 Create Profiles"));
        QVERIFY(setup.back_button()->isEnabled());
        QVERIFY(tvx_test::texts(&setup).contains(
            QStringLiteral("Add yourself first, then everyone else whose doses you want to track: family members, "
                           "housemates or research profiles. Each profile gets its own schedules and history.")));
        QCOMPARE(setup.name_edit()->placeholderText(), QStringLiteral("Profile name, example: Miravel"));
        QVERIFY(setup.profile_list()->minimumHeight() >= 150);
        // The name is only typed, not added to the list. Without it the profiles page would refuse
        // to move on; Next takes it over on the way, which setup_next_adds_the_typed_name checks
        // by itself.
        setup.name_edit()->setText(QStringLiteral("Miravel"));
        setup.next_button()->click();
        QCOMPARE(page_title(setup), QStringLiteral("📦 Storage Areas"));
        QStringList areas;
        for (QCheckBox* check : setup.storage_checks()) {
            areas.append(check->text());
            QVERIFY(check->isChecked());
        }
        QCOMPARE(areas, (QStringList{QStringLiteral("Freezer"), QStringLiteral("Fridge"),
                                     QStringLiteral("Room Temperature"), QStringLiteral("Supplies")}));
        setup.next_button()->click();
        QCOMPARE(page_title(setup), QStringLiteral("✨ You're Ready"));
        QCOMPARE(setup.next_button()->text(), QStringLiteral("Finish"));
        // Going back from the last page has to turn Finish into Next again, because the same
        // button serves both purposes and its text is worked out from the page.
        setup.back_button()->click();
        QCOMPARE(setup.current_page(), 2);
        QCOMPARE(setup.next_button()->text(), QStringLiteral("Next"));
        // Miravel is in the wizard's list by now and the last page has been visited, yet no person
        // is stored: paging in either direction writes no profile.
        QVERIFY(get_people().isEmpty());
    }

    // "typed" holds the entries made one after another, "with_enter" picks the Return key over the
    // button, and "listed" is the list expected at the end. For example "Bob" then "bOB" leaves
    // only "Bob": names are compared without regard to case and the first spelling wins.
    void setup_adding_profiles_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("with_enter");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("trimmed") << QStringList{QStringLiteral("  Ann  ")} << false << QStringList{"Ann"};
        QTest::newRow("blank does nothing") << QStringList{QString(), QStringLiteral("   ")} << false << QStringList{};
        QTest::newRow("case-only duplicate")
            << QStringList{QStringLiteral("Bob"), QStringLiteral("bOB")} << false << QStringList{"Bob"};
        QTest::newRow("in typed order") << QStringList{QStringLiteral("Zed"), QStringLiteral("Ann")} << false
                                        << QStringList{"Zed", "Ann"};
        QTest::newRow("enter adds") << QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")} << true
                                    << QStringList{"Ann", "Bob"};
        QTest::newRow("enter, duplicate")
            << QStringList{QStringLiteral("ann"), QStringLiteral(" ANN ")} << true << QStringList{"ann"};
    }

    void setup_adding_profiles() {
        QFETCH(QStringList, typed);
        QFETCH(bool, with_enter);
        QFETCH(QStringList, listed);
        InitialSetupWizard setup;
        setup.show();
        setup.next_button()->click();
        auto* add = setup.findChild<QPushButton*>(QStringLiteral("AddProfileButton"));
        QCOMPARE(add->text(), QStringLiteral("+ Add Profile"));
        for (const QString& name : typed) {
            // Blank entries are left in the field by the wizard, so the test clears it before each
            // name. Otherwise leftover spaces would become part of the next entry.
            setup.name_edit()->clear();
            QTest::keyClicks(setup.name_edit(), name);
            if (with_enter)
                QTest::keyClick(setup.name_edit(), Qt::Key_Return);
            else
                add->click();
            // Added or a duplicate: the field is cleared either way; blank text stays.
            if (!name.trimmed().isEmpty())
                QVERIFY(setup.name_edit()->text().isEmpty());
        }
        QCOMPARE(setup.profile_names(), listed);
        // Enter only adds; it never moves the wizard on.
        QCOMPARE(setup.current_page(), 1);
        QVERIFY(setup.isVisible());
    }

    void setup_next_adds_the_typed_name() {
        InitialSetupWizard setup;
        setup.show();
        setup.next_button()->click();
        QTest::keyClicks(setup.name_edit(), QStringLiteral("Miravel"));
        setup.next_button()->click();
        QCOMPARE(setup.current_page(), 2);
        QCOMPARE(setup.profile_names(), QStringList{QStringLiteral("Miravel")});
        QVERIFY(prompts::shown().isEmpty());
    }

    void setup_needs_a_profile() {
        InitialSetupWizard setup;
        setup.show();
        setup.next_button()->click();
        // A field with only spaces counts as empty: Next does not add it as a profile, so the page
        // finds no profile and warns.
        setup.name_edit()->setText(QStringLiteral("   "));
        setup.next_button()->click();
        QCOMPARE(setup.current_page(), 1);
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Setup"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Please add at least one profile before continuing."));

        // Removing the only entry brings the warning back.
        setup.name_edit()->setText(QStringLiteral("Ann"));
        auto* add = setup.findChild<QPushButton*>(QStringLiteral("AddProfileButton"));
        add->click();
        setup.name_edit()->setText(QStringLiteral("Bob"));
        add->click();
        // Rows move up after a removal. Ann is at row 0 first; once she is gone Bob takes row 0,
        // which is why the same row is selected again below.
        setup.profile_list()->setCurrentRow(0);
        setup.findChild<QPushButton*>(QStringLiteral("RemoveProfileButton"))->click();
        QCOMPARE(setup.profile_names(), QStringList{QStringLiteral("Bob")});
        setup.profile_list()->setCurrentRow(0);
        setup.findChild<QPushButton*>(QStringLiteral("RemoveProfileButton"))->click();
        QVERIFY(setup.profile_names().isEmpty());
        setup.next_button()->click();
        QCOMPARE(setup.current_page(), 1);
        // The first refusal gave one prompt and this one gives the second, so none of the adding
        // and removing in between raised a message.
        QCOMPARE(prompts::shown().size(), 2);
    }

    // "unchecked" names the boxes to clear and "stored" is the comma-separated setting expected
    // from the rest, in page order. Clearing Fridge and Supplies leaves "Freezer,Room
    // Temperature"; clearing all four is allowed and stores an empty string.
    void setup_stores_on_finish_data() {
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QString>("stored");
        QTest::newRow("all four") << QStringList{} << "Freezer,Fridge,Room Temperature,Supplies";
        QTest::newRow("no fridge, no supplies") << QStringList{"Fridge", "Supplies"} << "Freezer,Room Temperature";
        QTest::newRow("only supplies") << QStringList{"Freezer", "Fridge", "Room Temperature"} << "Supplies";
        QTest::newRow("none") << QStringList{"Freezer", "Fridge", "Room Temperature", "Supplies"} << "";
    }

    void setup_stores_on_finish() {
        QFETCH(QStringList, unchecked);
        QFETCH(QString, stored);
        InitialSetupWizard setup;
        setup.show();
        // The names are deliberately not in alphabetical order. Sorting would give Bob, Miravel,
        // Zoe, so the comparison below can tell typed order from sorted order.
        go_to_storage_page(setup, {QStringLiteral("Zoe"), QStringLiteral("Miravel"), QStringLiteral("Bob")});
        for (QCheckBox* check : setup.storage_checks())
            check->setChecked(!unchecked.contains(check->text()));
        // The same button is clicked twice with different meaning: the first click goes from the
        // storage page to the last page, the second is Finish and does the storing.
        setup.next_button()->click();
        QVERIFY(get_people().isEmpty()); // nothing before Finish
        setup.next_button()->click();
        QCOMPARE(setup.result(), int(QDialog::Accepted));

        const Records people = get_people();
        QStringList names;
        for (const Record& person : people)
            names.append(person.value(QStringLiteral("name")).toString());
        QCOMPARE(names, (QStringList{QStringLiteral("Zoe"), QStringLiteral("Miravel"), QStringLiteral("Bob")}));
        QVERIFY(people.at(0).value(QStringLiteral("id")).toLongLong() <
                people.at(1).value(QStringLiteral("id")).toLongLong());
        // The fallback "(absent)" separates a setting stored as an empty string from one that was
        // not stored at all. The "none" row depends on it, since it expects the empty string.
        QCOMPARE(get_app_setting(QStringLiteral("enabled_storage_areas"), QStringLiteral("(absent)")), stored);
        QCOMPARE(get_app_setting(QStringLiteral("setup_complete")), QStringLiteral("1"));
        QVERIFY(!needs_initial_setup());
    }

    void setup_rejected_stores_nothing() {
        InitialSetupWizard setup;
        setup.show();
        go_to_storage_page(setup, {QStringLiteral("Ann")});
        // Moves on to the last page first, so Escape is pressed when everything has been entered
        // and only Finish is left. That is the point where storing too early would show.
        setup.next_button()->click();
        QTest::keyClick(&setup, Qt::Key_Escape);
        QCOMPARE(setup.result(), int(QDialog::Rejected));
        QVERIFY(get_people().isEmpty());
        QCOMPARE(get_app_setting(QStringLiteral("setup_complete"), QStringLiteral("(absent)")),
                 QStringLiteral("(absent)"));
        QCOMPARE(get_app_setting(QStringLiteral("enabled_storage_areas"), QStringLiteral("(absent)")),
                 QStringLiteral("(absent)"));
        QVERIFY(needs_initial_setup());
    }

    // A store error keeps the dialog open on the last page; finishing again
    // completes it without storing a name twice.
    void setup_store_error_then_retry() {
        // The trigger makes the insert of Bob fail and lets every other name through. With Ann
        // entered first, Finish stores one person and then fails, which is the half-done state
        // that the retry has to cope with.
        tvx_test::exec(QStringLiteral("CREATE TRIGGER refuse_bob BEFORE INSERT ON people WHEN NEW.name = 'Bob' "
                                      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        InitialSetupWizard setup;
        setup.show();
        go_to_storage_page(setup, {QStringLiteral("Ann"), QStringLiteral("Bob")});
        setup.next_button()->click();
        setup.next_button()->click();
        QVERIFY(setup.isVisible());
        QCOMPARE(setup.current_page(), 3);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("critical"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Setup Error"));
        QVERIFY2(prompts::last_shown().text.startsWith(QStringLiteral("Setup could not be saved:\n\n")),
                 qPrintable(prompts::last_shown().text));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("disk I/O error")));
        // Ann stays stored after the failure, while setup_complete is not written. That setting
        // therefore marks a setup that got through to the end, not one that was merely started.
        QCOMPARE(get_people().size(), 1);
        QCOMPARE(get_app_setting(QStringLiteral("setup_complete"), QStringLiteral("(absent)")),
                 QStringLiteral("(absent)"));

        tvx_test::exec(QStringLiteral("DROP TRIGGER refuse_bob"));
        setup.next_button()->click();
        QCOMPARE(setup.result(), int(QDialog::Accepted));
        // The inner query sorts by id so that group_concat joins the names in the order they were
        // stored. "Ann,Bob" shows two things: Ann was not inserted a second time by the retry, and
        // Bob came after her.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM people "
                                                 "ORDER BY id)"))
                     .toString(),
                 QStringLiteral("Ann,Bob"));
        QCOMPARE(get_app_setting(QStringLiteral("setup_complete")), QStringLiteral("1"));
    }

private:
    // Returns a label that is never null: a missing name ends the whole run with that name in the
    // message. QVERIFY is no use here, because on failure it returns without a value and this
    // function has to return a pointer.
    static QLabel* label(QWidget& parent, const char* name) {
        auto* found = parent.findChild<QLabel*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no label %s", name);
        return found;
    }

    // Searches only the page now on top. The pages use the same object name for their titles, so a
    // search from the wizard itself could return the title of a page that is not showing.
    static QString page_title(InitialSetupWizard& setup) {
        QWidget* page = setup.findChild<QStackedWidget*>(QStringLiteral("SetupPages"))->currentWidget();
        return page->findChild<QLabel*>(QStringLiteral("SectionTitle"))->text();
    }

    // Expects a wizard still on page 0 and at least one name that is not blank, since the profiles
    // page does not let an empty list through. It ends on page 2 with the names added through the
    // button, in the given order.
    static void go_to_storage_page(InitialSetupWizard& setup, const QStringList& names) {
        setup.next_button()->click();
        auto* add = setup.findChild<QPushButton*>(QStringLiteral("AddProfileButton"));
        for (const QString& name : names) {
            setup.name_edit()->setText(name);
            add->click();
        }
        setup.next_button()->click();
        QCOMPARE(setup.current_page(), 2);
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in a .cpp file and its generated code has to be
// compiled together with it.
QTEST_MAIN(TestFirstRun)
#include "test_first_run.moc"
