#include "support/test_support.h"

#include "clock.h"
#include "main_window.h"
#include "startup.h"
#include "ui/common/prompts.h"
#include "ui/home/home_dialogs.h"
#include "ui/inventory/freezer_dialogs.h"
#include "ui/inventory/fridge_dialogs.h"
#include "ui/inventory/room_temp_dialog.h"
#include "ui/inventory/supplies_dialog.h"
#include "ui/library/injectables_dialog.h"
#include "ui/library/peptide_library_dialog.h"
#include "ui/records/history_dialog.h"
#include "ui/tools/schedule_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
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
QStringList layout_faults(QWidget* root) {
    QStringList faults;
    const QList<QWidget*> pieces = leaves(root);
    for (QWidget* piece : pieces) {
        const QString name =
            piece->objectName().isEmpty() ? QString::fromLatin1(piece->metaObject()->className()) : piece->objectName();
        if (auto* button = qobject_cast<QAbstractButton*>(piece)) {
            if (!button->text().isEmpty() && button->width() < button->minimumSizeHint().width())
                faults << QStringLiteral("button %1 \"%2\" is %3 wide, needs %4")
                              .arg(name, button->text())
                              .arg(button->width())
                              .arg(button->minimumSizeHint().width());
        }
        if (auto* edit = qobject_cast<QLineEdit*>(piece)) {
            const int room = edit->width() - 18; // frame and padding of the theme's fields
            if (!edit->placeholderText().isEmpty() &&
                edit->fontMetrics().horizontalAdvance(edit->placeholderText()) > room)
                faults << QStringLiteral("placeholder of %1 cut: \"%2\"").arg(name, edit->placeholderText());
        }
    }
    for (int i = 0; i < pieces.size(); ++i) {
        for (int j = i + 1; j < pieces.size(); ++j) {
            if (pieces[i]->isAncestorOf(pieces[j]) || pieces[j]->isAncestorOf(pieces[i]))
                continue;
            const QRect overlap = shown_part(pieces[i]).intersected(shown_part(pieces[j]));
            if (overlap.height() > 1 && overlap.width() > 1)
                faults << QStringLiteral("%1 overlaps %2").arg(pieces[i]->objectName(), pieces[j]->objectName());
        }
    }
    return faults;
}

// Whether a picture holds a mark: enough pixels that stand out from its most
// common colour (a flat fill, or a dark square on a dark field, holds none).
bool holds_mark(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.isEmpty())
        return false;
    const QRgb ground = std::max_element(counts.cbegin(), counts.cend()).key();
    auto apart = [ground](QRgb pixel) {
        return std::max({std::abs(qRed(pixel) - qRed(ground)), std::abs(qGreen(pixel) - qGreen(ground)),
                         std::abs(qBlue(pixel) - qBlue(ground)), std::abs(qAlpha(pixel) - qAlpha(ground))}) > 64;
    };
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            marked += apart(image.pixel(x, y)) ? 1 : 0;
    return marked * 100 >= image.width() * image.height() * 5;
}

QString name_of(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Check boxes whose ticked indicator shows no mark: inside its frame the ticked
// indicator must differ from the unticked one and hold a mark of its own, not
// only another fill.
QStringList unmarked_check_boxes(QWidget* root) {
    QStringList faults;
    // Guarded: a screen may build or drop pieces while it is painted.
    QList<QPointer<QCheckBox>> boxes;
    for (QCheckBox* box : root->findChildren<QCheckBox*>())
        boxes.append(box);
    for (QCheckBox* box : boxes) {
        if (!box || !box->isVisibleTo(root) || box->window() != root->window())
            continue;
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // Inside the indicator's frame.
        const QRect inside = indicator.adjusted(3, 3, -3, -3);
        if (inside.width() < 4 || inside.height() < 4) {
            faults << QStringLiteral("check box %1 has no room for a mark").arg(name_of(box));
            continue;
        }
        const bool was = box->isChecked();
        const QSignalBlocker quiet(box);
        box->setChecked(false);
        const QImage off = box->grab(inside).toImage();
        box->setChecked(true);
        const QImage on = box->grab(inside).toImage();
        box->setChecked(was);
        if (off == on || !holds_mark(on))
            faults << QStringLiteral("check box %1 shows no mark when ticked").arg(name_of(box));
    }
    return faults;
}

// Spin boxes whose up and down buttons show no arrow.
QStringList arrowless_spin_boxes(QWidget* root) {
    QStringList faults;
    QList<QPointer<QAbstractSpinBox>> spins;
    for (QAbstractSpinBox* spin : root->findChildren<QAbstractSpinBox*>())
        spins.append(spin);
    for (QAbstractSpinBox* spin : spins) {
        if (!spin || !spin->isVisibleTo(root) || spin->window() != root->window() ||
            spin->buttonSymbols() == QAbstractSpinBox::NoButtons)
            continue;
        if (auto* date = qobject_cast<QDateTimeEdit*>(spin); date && date->calendarPopup())
            continue;
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.buttonSymbols = spin->buttonSymbols();
        option.frame = spin->hasFrame();
        option.subControls =
            QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QImage whole = spin->grab().toImage();
        for (const auto control : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, control, spin);
            if (button.isEmpty() || !holds_mark(whole.copy(button)))
                faults << QStringLiteral("spin box %1 shows no %2 arrow")
                              .arg(name_of(spin),
                                   control == QStyle::SC_SpinBoxUp ? QStringLiteral("up") : QStringLiteral("down"));
        }
    }
    return faults;
}

// Scroll boxes in a dialog whose visible part is less than two thirds of the
// height the dialog leaves them: from the piece above them to the piece below
// (or the edge of their holder's layout).
QStringList squeezed_scroll_boxes(QWidget* dialog) {
    QStringList faults;
    for (QScrollArea* scroll : dialog->findChildren<QScrollArea*>()) {
        QWidget* holder = scroll->parentWidget();
        if (!holder || !scroll->isVisibleTo(dialog) || scroll->window() != dialog)
            continue;
        const QRect box = scroll->geometry();
        const QRect edges = holder->layout() ? holder->rect().marginsRemoved(holder->layout()->contentsMargins())
                                             : holder->contentsRect();
        int top = edges.top();
        int bottom = edges.bottom() + 1;
        for (QWidget* other : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == scroll || other->isWindow() || !other->isVisibleTo(dialog))
                continue;
            const QRect piece = other->geometry();
            if (piece.right() < box.left() || piece.left() > box.right())
                continue; // beside the box, not above or below it
            if (piece.bottom() < box.top())
                top = std::max(top, piece.bottom() + 1);
            else if (piece.top() > box.bottom())
                bottom = std::min(bottom, piece.top());
        }
        const int room = bottom - top;
        const int shown = scroll->viewport()->height();
        if (room > 0 && shown * 3 < room * 2)
            faults << QStringLiteral("scroll box %1 shows %2 px of the %3 px its dialog leaves it")
                          .arg(name_of(scroll))
                          .arg(shown)
                          .arg(room);
    }
    return faults;
}

// Form scroll boxes that hide part of their form.
QStringList hidden_form_rows(QWidget* dialog) {
    QStringList faults;
    for (QScrollArea* scroll : dialog->findChildren<QScrollArea*>()) {
        if (scroll->isVisibleTo(dialog) && scroll->verticalScrollBar()->maximum() > 0)
            faults << QStringLiteral("scroll box %1 hides %2 px of its form")
                          .arg(name_of(scroll))
                          .arg(scroll->verticalScrollBar()->maximum());
    }
    return faults;
}

// Fields whose example is cut, measured as QLineEdit lays out its text: inside
// the frame and padding its style sheet gives it, less two pixels either side.
QStringList cut_examples(QWidget* root) {
    QStringList faults;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (edit->placeholderText().isEmpty() || !edit->isVisibleTo(root) ||
            qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) || qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const int room = contents.width() - edit->textMargins().left() - edit->textMargins().right() - 4;
        if (edit->fontMetrics().horizontalAdvance(edit->placeholderText()) > room)
            faults << QStringLiteral("example of %1 cut: \"%2\"").arg(name_of(edit), edit->placeholderText());
    }
    return faults;
}

// Everything a dialog is checked for at the size it opens at.
QStringList dialog_faults(QDialog* dialog) {
    return layout_faults(dialog) + cut_examples(dialog) + squeezed_scroll_boxes(dialog) + unmarked_check_boxes(dialog) +
           arrowless_spin_boxes(dialog);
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

// Scroll areas of a screen that show a horizontal scroll bar: nothing on a
// screen scrolls sideways at the window's sizes.
QStringList sideways_scrolling(QWidget* screen) {
    QStringList found;
    for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
        if (area->isVisible() && area->horizontalScrollBar()->isVisible())
            found << QStringLiteral("%1 scrolls sideways (%2 px)")
                         .arg(area->objectName().isEmpty() ? QStringLiteral("a scroll area") : area->objectName())
                         .arg(area->horizontalScrollBar()->maximum());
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
        // A second card beside the first: two to a row must fit the narrowest window.
        db::add_fridge_vial({{QStringLiteral("peptide_id"), bpc},
                             {QStringLiteral("original_strength_mg"), 5.0},
                             {QStringLiteral("bac_ml"), 1.0}});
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

    // Every dialog of the inventory, library, schedule, log-dose and history screens
    // (Settings opens only message boxes and file pickers).
    static QList<QPair<QString, std::function<QDialog*()>>> dialogs() {
        auto first = [](const db::Records& rows) { return rows.isEmpty() ? db::Record() : rows.first(); };
        return {
            {QStringLiteral("Log Dose"), [] { return new ManualDoseDialog(); }},
            {QStringLiteral("Freezer Vial"), [] { return new FreezerVialDialog(); }},
            {QStringLiteral("Add Injectable"), [] { return new AddInjectableDialog(); }},
            {QStringLiteral("Mix Vial"), [first] { return new MixVialDialog(first(db::get_freezer_vials())); }},
            {QStringLiteral("Fridge Item, bottle"),
             [] {
                 auto* dialog = new FridgeVialDialog();
                 auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("CompoundCombo"));
                 for (int i = 0; i < combo->count(); ++i) {
                     if (combo->itemText(i).startsWith(QStringLiteral("Bacteriostatic")))
                         combo->setCurrentIndex(i);
                 }
                 return dialog;
             }},
            {QStringLiteral("Fridge Item, edit"),
             [first] { return new FridgeVialDialog(first(db::get_fridge_vials())); }},
            {QStringLiteral("Fridge Log Dose"), [first] { return new LogDoseDialog(first(db::get_fridge_vials())); }},
            {QStringLiteral("Room Temp Item"), [] { return new RoomTempDialog(); }},
            {QStringLiteral("Supply Item"), [] { return new SupplyDialog(); }},
            {QStringLiteral("Injectable"), [] { return new InjectableDialog(); }},
            {QStringLiteral("Library picker"), [] { return new PeptideLibraryDialog(); }},
            {QStringLiteral("Schedule editor"),
             [] {
                 auto* dialog = new ScheduleDialog();
                 dialog->findChild<QAbstractButton*>(QStringLiteral("AddStepButton"))->click();
                 return dialog;
             }},
            {QStringLiteral("Edit Dose"), [] { return new DoseLogDialog(); }},
        };
    }

    void dialogs_open_at_their_size_data() {
        QTest::addColumn<std::function<QDialog*()>>("make");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whole_form"); // the whole form shows at that size
        const QHash<QString, QSize> sizes = {
            {QStringLiteral("Log Dose"), QSize(470, 580)},
            {QStringLiteral("Freezer Vial"), QSize(460, 581)},
            {QStringLiteral("Add Injectable"), QSize(430, 360)},
            {QStringLiteral("Mix Vial"), QSize(460, 470)},
            {QStringLiteral("Fridge Item, bottle"), QSize(599, 676)},
            {QStringLiteral("Fridge Item, edit"), QSize(606, 636)},
            {QStringLiteral("Fridge Log Dose"), QSize(420, 390)},
            {QStringLiteral("Room Temp Item"), QSize(602, 580)},
            {QStringLiteral("Supply Item"), QSize(500, 526)},
            {QStringLiteral("Injectable"), QSize(1157, 710)},
            {QStringLiteral("Library picker"), QSize(620, 700)},
            // Two columns; with a titration step its rows need the width.
            {QStringLiteral("Schedule editor"), QSize(1332, 759)},
            {QStringLiteral("Edit Dose"), QSize(500, 540)},
        };
        for (const auto& [name, make] : dialogs())
            QTest::newRow(qPrintable(name))
                << make << sizes.value(name)
                << (name != QStringLiteral("Library picker"));
    }

    void dialogs_open_at_their_size() {
        QFETCH(std::function<QDialog*()>, make);
        QFETCH(QSize, size);
        QFETCH(bool, whole_form);
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QStringList faults = dialog_faults(dialog.get());
        if (whole_form)
            faults << hidden_form_rows(dialog.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        QCOMPARE(dialog->size(), size);
    }

    // A dialog smaller than its form scrolls it in a box that still takes all the
    // dialog's spare height, and its scroll bar shows only then.
    void a_small_dialog_scrolls_its_form() {
        std::unique_ptr<QDialog> dialog(new FreezerVialDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("FormScroll"));
        QVERIFY(scroll);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        dialog->resize(dialog->width(), 360);
        QCoreApplication::processEvents();
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QStringList faults = squeezed_scroll_boxes(dialog.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        dialog->resize(dialog->width(), 900);
        QCoreApplication::processEvents();
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    }

    // The checks find what they are there for: a form box sharing its height with
    // empty space, a ticked box that is only a fill, arrows drawn dark on dark.
    void the_checks_catch_what_they_claim() {
        QDialog dialog;
        dialog.setStyleSheet(QStringLiteral("QCheckBox::indicator:checked { image: none; }"
                                            "QAbstractSpinBox::up-arrow, QAbstractSpinBox::down-arrow { image: none; }"
                                            "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {"
                                            " background: transparent; }"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Heading"), &dialog));
        // As the old form helper did: the box reads its form's size while the form is
        // still empty, then shares the spare height with a stretch below it.
        auto* scroll = new QScrollArea(&dialog);
        auto* form = new QWidget(scroll);
        scroll->setWidget(form);
        scroll->setWidgetResizable(true);
        auto* rows = new QVBoxLayout(form);
        (void)scroll->sizeHint();
        auto* box = new QCheckBox(QStringLiteral("Ticked"), form);
        box->setObjectName(QStringLiteral("FlatBox"));
        box->setChecked(true);
        rows->addWidget(box);
        auto* spin = new QSpinBox(form);
        spin->setObjectName(QStringLiteral("DarkSpin"));
        rows->addWidget(spin);
        form->setMinimumHeight(600);
        layout->addWidget(scroll, 1);
        layout->addStretch(1);
        layout->addWidget(new QPushButton(QStringLiteral("Save"), &dialog));
        dialog.resize(460, 540);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString found = dialog_faults(&dialog).join(QLatin1Char('\n'));
        QVERIFY2(found.contains(QStringLiteral("scroll box QScrollArea shows")), qPrintable(found));
        QVERIFY2(found.contains(QStringLiteral("check box FlatBox shows no mark")), qPrintable(found));
        QVERIFY2(found.contains(QStringLiteral("spin box DarkSpin shows no up arrow")), qPrintable(found));
        QVERIFY2(hidden_form_rows(&dialog).join(QString()).contains(QStringLiteral("hides")), qPrintable(found));
        // The theme's own: a tick and arrows.
        dialog.setStyleSheet(QString());
        QCOMPARE(unmarked_check_boxes(&dialog), QStringList());
        QCOMPARE(arrowless_spin_boxes(&dialog), QStringList());
    }

    // A board whose cards are too wide for the window is caught; one that
    // fits is not.
    void sideways_scrolling_is_caught() {
        QWidget screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* area = new QScrollArea;
        area->setObjectName(QStringLiteral("WideBoard"));
        area->setWidgetResizable(true);
        auto* board = new QWidget;
        board->setMinimumWidth(1400);
        area->setWidget(board);
        layout->addWidget(area);
        screen.resize(1000, 650);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCoreApplication::processEvents();
        QCOMPARE(sideways_scrolling(&screen).value(0).section(QLatin1Char(' '), 0, 2),
                 QStringLiteral("WideBoard scrolls sideways"));
        board->setMinimumWidth(0);
        QTRY_VERIFY(sideways_scrolling(&screen).isEmpty());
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
            const int subs = window.workspace(top) ? window.workspace(top)->tabs()->count() : 1;
            for (int sub = 0; sub < subs; ++sub) {
                window.navigate_to(top, window.workspace(top) ? sub : -1);
                // Queued shows, then the layouts and scroll ranges they change.
                for (int pass = 0; pass < 3; ++pass)
                    QCoreApplication::processEvents();
                QWidget* screen = window.screen_at(top, window.workspace(top) ? sub : -1);
                for (const QString& fault : layout_faults(screen) + unmarked_check_boxes(screen) +
                                                arrowless_spin_boxes(screen) + sideways_scrolling(screen))
                    faults << QStringLiteral("%1/%2: %3").arg(top).arg(sub).arg(fault);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    // Home is one page: the first due card's Taken box is on screen at the
    // window's default size, and scrolling the page brings it in at the minimum.
    void home_shows_the_first_due_card_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("without_scrolling");
        QTest::newRow("default") << QSize(1180, 760) << true;
        QTest::newRow("minimum") << QSize(1000, 650) << false;
    }
    void home_shows_the_first_due_card() {
        QFETCH(QSize, size);
        QFETCH(bool, without_scrolling);
        MainWindow window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* home = window.screen_at(0);
        auto* page = home->findChild<QScrollArea*>(QStringLiteral("BoardScroll"));
        QVERIFY(page);
        QCheckBox* taken = nullptr;
        QTRY_VERIFY((taken = page->widget()->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))) != nullptr);
        QCoreApplication::processEvents();
        if (!without_scrolling)
            page->ensureWidgetVisible(taken);
        QCoreApplication::processEvents();
        const QRect box(taken->mapTo(page->viewport(), QPoint(0, 0)), taken->size());
        QVERIFY2(page->viewport()->rect().contains(box),
                 qPrintable(QStringLiteral("Taken box at %1,%2 in a view of %3×%4")
                                .arg(box.x())
                                .arg(box.y())
                                .arg(page->viewport()->width())
                                .arg(page->viewport()->height())));
        if (without_scrolling)
            QCOMPARE(page->verticalScrollBar()->value(), 0);
        // The board takes most of the page's height, not a strip under the panels.
        QVERIFY(page->height() > home->height() * 3 / 4);
    }

    // What a screen reader says is what a person reads, never an object name.
    void accessible_names_are_readable() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList found;
        for (int top = 0; top < window.main_tabs()->count(); ++top) {
            window.navigate_to(top, 0);
            found << identifier_names(&window);
        }
        window.main_tabs()->setCurrentIndex(0);
        for (const auto& [name, make] : dialogs()) {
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
