/*
 * Opens dialogs and the main window under the program's own theme and reports pieces that are cut,
 * overlap or carry a code-like accessible name. leaves() gathers the fields and buttons below a
 * widget, layout_faults() measures them, and identifier_names() looks at names; the last two
 * return lines of text. The tests join these lines into the failure message, so one run lists the
 * faults together instead of stopping at the first. Before each test row the database is reset and
 * seeded and the clock pinned, so the screens have the same content to lay out.
 */
#include "support/test_support.h"

#include "clock.h"
#include "main_window.h"
#include "startup.h"
#include "ui/common/prompts.h"
#include "ui/home/home_dialogs.h"
#include "ui/inventory/freezer_dialogs.h"
#include "ui/inventory/fridge_dialogs.h"
#include "ui/tools/schedule_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ui;

// What the user sees at the sizes the window and its dialogs open at: nothing
// cut or overlapping, and names a screen reader can say.
namespace {

// The visible input widgets and buttons below `root`, the pieces a user reads or clicks.
QList<QWidget*> leaves(QWidget* root) {
    QList<QWidget*> found;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        // isVisibleTo(root) leaves out the pages of a tab widget that are not in front. A child
        // with a window of its own, such as a combo box popup, has its own coordinates, so its
        // rectangle could not be compared with the others.
        if (!child->isVisibleTo(root) || child->window() != root->window())
            continue;
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) ||
            qobject_cast<QTextEdit*>(child) || qobject_cast<QComboBox*>(child))
            found.append(child);
    }
    return found;
}

// Widgets with different parents have positions in different coordinates. Mapping them to the
// shared window makes their rectangles comparable.
QRect in_window(QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The part of the widget its parents let show (a scrolled form shows only what its viewport holds).
QRect shown_part(QWidget* widget) {
    QRect part = in_window(widget);
    // The walk ends below the window itself. A field scrolled fully out of its viewport comes out
    // as an empty rectangle, which overlaps nothing.
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        part = part.intersected(in_window(up));
    return part;
}

// Buttons too narrow for their text, placeholders cut, pieces lying on each other.
QStringList layout_faults(QWidget* root, bool placeholders = true) {
    QStringList faults;
    const QList<QWidget*> pieces = leaves(root);
    for (QWidget* piece : pieces) {
        const QString name =
            piece->objectName().isEmpty() ? QString::fromLatin1(piece->metaObject()->className()) : piece->objectName();
        if (auto* button = qobject_cast<QAbstractButton*>(piece)) {
            // minimumSizeHint() includes the style's padding around the text. A button 80 wide
            // with a hint of 95 is reported; one with no text is passed over, as there is nothing
            // to cut.
            if (!button->text().isEmpty() && button->width() < button->minimumSizeHint().width())
                faults << QStringLiteral("button %1 \"%2\" is %3 wide, needs %4")
                              .arg(name, button->text())
                              .arg(button->width())
                              .arg(button->minimumSizeHint().width());
        }
        if (auto* edit = qobject_cast<QLineEdit*>(piece)) {
            const int room = edit->width() - 18; // frame and padding of the theme's fields
            // A field 200 wide leaves 182 for text, so a placeholder 182 wide passes and one 183
            // wide is reported. Callers pass placeholders as false where a cut one is accepted.
            if (placeholders && !edit->placeholderText().isEmpty() &&
                edit->fontMetrics().horizontalAdvance(edit->placeholderText()) > room)
                faults << QStringLiteral("placeholder of %1 cut: \"%2\"").arg(name, edit->placeholderText());
        }
    }
    for (int i = 0; i < pieces.size(); ++i) {
        for (int j = i + 1; j < pieces.size(); ++j) {
            // An editable combo box is found together with the line edit inside it; such a pair
            // lies on each other by design.
            if (pieces[i]->isAncestorOf(pieces[j]) || pieces[j]->isAncestorOf(pieces[i]))
                continue;
            const QRect overlap = shown_part(pieces[i]).intersected(shown_part(pieces[j]));
            // Pieces that share an edge may touch by one pixel: an overlap of 40 by 1 passes, 2 by
            // 2 is reported.
            if (overlap.height() > 1 && overlap.width() > 1)
                faults << QStringLiteral("%1 overlaps %2").arg(pieces[i]->objectName(), pieces[j]->objectName());
        }
    }
    return faults;
}

// An accessible name that reads like a name in code ("YesterdayButton", "add_item").
bool looks_like_identifier(const QString& name) {
    // Letters alone, with a lower-case letter straight before a capital: YesterdayButton matches
    // at yB, while Log Dose has a blank and BPC has no lower-case letter, so neither does.
    static const QRegularExpression camel(QStringLiteral("^[A-Za-z]+[a-z][A-Z][A-Za-z]*$"));
    static const QRegularExpression snake(QStringLiteral("^[a-z]+(_[a-z0-9]+)+$"));
    return camel.match(name).hasMatch() || snake.match(name).hasMatch();
}

QStringList identifier_names(QWidget* root) {
    QStringList found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QString name = widget->accessibleName();
        // The comparison with objectName() catches one-word names that neither pattern can tell
        // from normal text. Visibility is not checked here, so widgets on hidden pages are covered
        // too.
        if (!name.isEmpty() && (name == widget->objectName() || looks_like_identifier(name)))
            found << QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(widget->metaObject()->className()));
    }
    return found;
}

} // namespace

// Lets a dialog factory be stored as a test data column, which QtTest keeps by meta type. The
// macro has to stand outside any namespace and before the first addColumn() with this type.
Q_DECLARE_METATYPE(std::function<QDialog*()>)

class TestLayoutFit : public QObject {
    Q_OBJECT

    static void seed() {
        const qint64 ana = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        db::add_person(QStringLiteral("Bob"));
        db::add_person(QStringLiteral("Cleo"));
        const qint64 bpc = tvx_test::peptide_id(QStringLiteral("BPC-157"));
        const qint64 vial = db::add_fridge_vial({{QStringLiteral("peptide_id"), bpc},
                                                 {QStringLiteral("original_strength_mg"), 10.0},
                                                 {QStringLiteral("bac_ml"), 2.0}});
        tvx_test::add_test_schedule({{QStringLiteral("person_id"), ana}, {QStringLiteral("peptide_id"), bpc}},
                                    {{QStringLiteral("fridge_vial_id"), vial}});
        db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Lipo-C Blend")}});
        db::add_freezer_vial({{QStringLiteral("peptide_id"), bpc}, {QStringLiteral("strength_mg"), 5.0}});
    }

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        // The program's theme: its paddings decide what fits.
        tvx::configure_application(*qApp);
    }
    void init() {
        // The reset comes first, since it would otherwise wipe the seeded rows. The clock is
        // pinned before seeding, so a row dated from it gets the same day on each run.
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 6), QTime(7, 30)));
        seed();
    }
    void cleanup() { tvx::pin_clock(QDateTime()); }

    void dialogs_open_at_their_size_data() {
        // The rows hold factories and not dialogs: QtTest calls this function before init(), so a
        // dialog built here would come before the seeded data. Column names and types have to
        // match the QFETCH lines.
        QTest::addColumn<std::function<QDialog*()>>("make");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("placeholders");
        QTest::newRow("Log Dose") << std::function<QDialog*()>([] { return new ManualDoseDialog(); }) << QSize(470, 580)
                                  << true;
        QTest::newRow("Freezer Vial") << std::function<QDialog*()>([] { return new FreezerVialDialog(); })
                                      << QSize(460, 540) << true;
        QTest::newRow("Add Injectable") << std::function<QDialog*()>([] { return new AddInjectableDialog(); })
                                        << QSize(430, 360) << true;
        QTest::newRow("Fridge Item, bottle") << std::function<QDialog*()>([] {
            auto* dialog = new FridgeVialDialog();
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("CompoundCombo"));
            // The choice is made before the dialog is shown, so its first layout is already the
            // one for that item. If several entries start this way the last one wins, as the loop
            // goes on.
            for (int i = 0; i < combo->count(); ++i) {
                if (combo->itemText(i).startsWith(QStringLiteral("Bacteriostatic")))
                    combo->setCurrentIndex(i);
            }
            return dialog;
        }) << QSize(470, 590) << false; // the label's example is longer than any field of that width
        QTest::newRow("Schedule editor") << std::function<QDialog*()>([] {
            auto* dialog = new ScheduleDialog();
            dialog->findChild<QAbstractButton*>(QStringLiteral("AddStepButton"))->click();
            return dialog;
        }) << QSize(900, 700) << true;
    }

    void dialogs_open_at_their_size() {
        QFETCH(std::function<QDialog*()>, make);
        QFETCH(QSize, size);
        QFETCH(bool, placeholders);
        // The factories give no parent, so the pointer here owns the dialog and deletes it even
        // when a check returns early.
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->size(), size);
        const QStringList faults = layout_faults(dialog.get(), placeholders);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    // Every screen at the window's default and minimum size.
    void screens_fit_the_window_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(1180, 760);
        QTest::newRow("minimum") << QSize(1000, 650);
    }

    void screens_fit_the_window() {
        QFETCH(QSize, size);
        MainWindow window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList faults;
        for (int top = 0; top < window.main_tabs()->count(); ++top) {
            // workspace() is null for a top tab without tabs below it. With three sub tabs the
            // inner loop runs 0, 1, 2; without a workspace it runs once and passes -1 as the sub
            // index.
            const int subs = window.workspace(top) ? window.workspace(top)->tabs()->count() : 1;
            for (int sub = 0; sub < subs; ++sub) {
                window.navigate_to(top, window.workspace(top) ? sub : -1);
                // Switching tabs can post layout requests; they have to be handled before the
                // positions below are read.
                QCoreApplication::processEvents();
                QWidget* screen = window.screen_at(top, window.workspace(top) ? sub : -1);
                for (const QString& fault : layout_faults(screen))
                    faults << QStringLiteral("%1/%2: %3").arg(top).arg(sub).arg(fault);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    // What a screen reader says is what a person reads, never an object name.
    void accessible_names_are_readable() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList found;
        for (int top = 0; top < window.main_tabs()->count(); ++top) {
            window.navigate_to(top, 0);
            // The whole window is searched on each pass, so the same name can turn up several
            // times; removeDuplicates() below thins the list.
            found << identifier_names(&window);
        }
        window.main_tabs()->setCurrentIndex(0);
        QList<std::function<QDialog*()>> dialogs = {
            [] { return new ManualDoseDialog(); }, [] { return new FreezerVialDialog(); },
            [] { return new AddInjectableDialog(); }, [] { return new FridgeVialDialog(); },
            [] { return new ScheduleDialog(); }};
        for (const auto& make : dialogs) {
            std::unique_ptr<QDialog> dialog(make());
            found << identifier_names(dialog.get());
        }
        // The board without schedules shows its welcome panel.
        tvx_test::exec(QStringLiteral("DELETE FROM schedules"));
        window.navigate_to(0);
        found << identifier_names(&window);
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestLayoutFit)
#include "test_layout_fit.moc"
