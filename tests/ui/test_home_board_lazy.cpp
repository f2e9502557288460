#include "home_test_fixture.h"

#include "ui/home/home_column.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace home_test;

namespace {

constexpr int CARDS = 24;

// One person with many due cards on vials, names of several lengths (some
// wrap over two lines or more), all at eight in the morning.
QList<qint64> seed_long_column() {
    const qint64 ana = person(QStringLiteral("Ana"));
    const QStringList words = {QStringLiteral("Alpha"), QStringLiteral("Beta"),    QStringLiteral("Gamma"),
                               QStringLiteral("Delta"), QStringLiteral("Epsilon"), QStringLiteral("Zeta")};
    QList<qint64> ids;
    for (int i = 0; i < CARDS; ++i) {
        const QString name = QStringLiteral("P%1 ").arg(i, 2, 10, QLatin1Char('0')) + words.mid(0, i % 6).join(' ');
        const qint64 compound = peptide(name.trimmed());
        const qint64 stock = vial(compound, 10, 8 - i % 4, 2);
        ids.append(schedule(ana, compound, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"),
                            {{QStringLiteral("fridge_vial_id"), stock}}));
    }
    return ids;
}

QScrollBar* bar_of(HomeWidget& board) {
    return board.findChild<QScrollArea*>(QStringLiteral("BoardScroll"))->verticalScrollBar();
}

// Only the cards built so far (cards() would build every one).
QList<DoseCard*> built(HomeWidget& board) {
    QList<DoseCard*> found;
    for (DoseCard* card : board.findChildren<DoseCard*>()) {
        if (!card->isHidden())
            found.append(card);
    }
    return found;
}

DoseCard* built_card_of(HomeWidget& board, qint64 schedule_id) {
    for (DoseCard* card : built(board)) {
        if (card->item().value(QStringLiteral("id")).toLongLong() == schedule_id)
            return card;
    }
    return nullptr;
}

// A board in a window of this size, shown as the program's start shows it.
HomeWidget* show_board(QWidget& window, const QSize& size) {
    window.resize(size);
    auto* board = new HomeWidget({}, &window, HomeWidget::FirstBuild::FirstScreenFirst);
    board->resize(size);
    window.show();
    return board;
}

// Until the slices of building and measuring are done.
void finish_building(HomeWidget& board) {
    QTRY_COMPARE(board.cards_still_to_build(), 0);
    QTRY_VERIFY(board.heights_settled());
    settle();
}

} // namespace

// Cards are built as their places come near the view; the rest of the board
// holds placeholders of the same heights.
class TestHomeBoardLazy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { start_board_case(); }
    void cleanup() { tvx::pin_clock(QDateTime()); }

    void scrolling_builds_the_cards_coming_into_view() {
        const QList<qint64> ids = seed_long_column();
        QWidget window;
        HomeWidget* board = show_board(window, QSize(1180, 760));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        finish_building(*board);
        const int first = built(*board).size();
        QVERIFY(first > 0);
        QVERIFY(first < CARDS);
        const QList<CardPlaceholder*> waiting = board->findChildren<CardPlaceholder*>();
        QCOMPARE(waiting.size(), CARDS - first);
        QVERIFY(!built_card_of(*board, ids.last()));

        // The last card comes once its place scrolls into view, and is in view.
        QScrollBar* bar = bar_of(*board);
        bar->setValue(bar->maximum());
        finish_building(*board);
        DoseCard* last = built_card_of(*board, ids.last());
        QVERIFY(last);
        QWidget* viewport = board->findChild<QScrollArea*>(QStringLiteral("BoardScroll"))->viewport();
        const QRect in_view(last->mapTo(viewport, QPoint(0, 0)), last->size());
        QVERIFY(in_view.intersects(viewport->rect()));
        QVERIFY(built(*board).size() > first);

        // Tabbing never stops on a place still waiting for its card, nor
        // shows it to a screen reader.
        QVERIFY(!board->findChildren<CardPlaceholder*>().isEmpty());
        for (CardPlaceholder* place : board->findChildren<CardPlaceholder*>()) {
            QCOMPARE(place->focusPolicy(), Qt::NoFocus);
            QVERIFY(!place->isVisible());
        }
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int stops = 0;
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY(!qobject_cast<CardPlaceholder*>(focus));
            stops += qobject_cast<DoseCard*>(focus->parentWidget()) ? 1 : 0;
        }
        QVERIFY(stops > 0);
    }

    void a_placeholder_is_the_size_of_its_card_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("window_size");
        QTest::newRow("due cards") << QStringLiteral("due") << QSize(1180, 760);
        QTest::newRow("due cards, wide") << QStringLiteral("due") << QSize(1400, 900);
        QTest::newRow("taken cards") << QStringLiteral("taken") << QSize(1180, 760);
        QTest::newRow("at a glance rows") << QStringLiteral("glance") << QSize(1180, 760);
    }

    void a_placeholder_is_the_size_of_its_card() {
        QFETCH(QString, kind);
        QFETCH(QSize, window_size);
        const QList<qint64> ids = seed_long_column();
        // A second person, so the columns are narrow and names wrap.
        const qint64 bo = person(QStringLiteral("Bo"));
        for (int i = 0; i < 40; ++i)
            schedule(bo, peptide(QStringLiteral("B%1").arg(i)), 1, QStringLiteral("mg"), QStringLiteral("9:00 PM"));
        if (kind == QStringLiteral("taken")) {
            for (const qint64 id : ids)
                db::mark_schedule_taken(id, tvx::today_iso(), QString(), QStringLiteral("8:00 AM"));
        }
        QWidget window;
        HomeWidget* board = show_board(window, window_size);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (kind == QStringLiteral("glance")) {
            board->set_compact_view(true);
            bar_of(*board)->setValue(0);
        }
        finish_building(*board);
        // Laid out as the next frame shows it: the last measured guesses may
        // have left the board's own layout request pending.
        settle();

        // Each placeholder's height by its column and place in it.
        QList<QPair<PersonColumn*, int>> places;
        QList<int> heights;
        QList<int> narrowest;
        QList<QRect> columns;
        for (PersonColumn* column : board->findChildren<PersonColumn*>()) {
            column->layout()->activate();
            columns.append(column->geometry());
            for (int i = 0; i < column->layout()->count(); ++i) {
                if (auto* place = qobject_cast<CardPlaceholder*>(column->layout()->itemAt(i)->widget())) {
                    QVERIFY(!place->guessed());
                    places.append({column, i});
                    heights.append(place->height());
                    narrowest.append(place->minimumWidth());
                }
            }
        }
        QVERIFY(places.size() > 10);
        board->ensure_all_built();
        settle();
        QVERIFY(board->findChildren<CardPlaceholder*>().isEmpty());
        for (PersonColumn* column : board->findChildren<PersonColumn*>())
            column->layout()->activate();
        for (int i = 0; i < places.size(); ++i) {
            QWidget* card = places.at(i).first->layout()->itemAt(places.at(i).second)->widget();
            QVERIFY(qobject_cast<DoseCard*>(card) || qobject_cast<CompactDoseRow*>(card));
            QCOMPARE(card->height(), heights.at(i));
            QCOMPARE(std::max(card->minimumSizeHint().width(), card->minimumWidth()), narrowest.at(i));
        }
        // The columns stand as they stood: the board looks the same built or not.
        QList<QRect> built_columns;
        for (PersonColumn* column : board->findChildren<PersonColumn*>())
            built_columns.append(column->geometry());
        QCOMPARE(built_columns, columns);
    }

    // A refresh while the board is scrolled keeps it there, whether it changed
    // something or nothing (and then no widget at all).
    void a_refresh_keeps_the_position() {
        const QList<qint64> ids = seed_long_column();
        QWidget window;
        HomeWidget* board = show_board(window, QSize(1180, 760));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        finish_building(*board);
        QScrollBar* bar = bar_of(*board);
        bar->setValue(bar->maximum() / 2);
        finish_building(*board);
        const int middle = bar->value();
        QVERIFY(middle > 0);

        const QList<QWidget*> widgets = board->findChildren<QWidget*>();
        board->refresh();
        settle();
        QCOMPARE(bar->value(), middle);
        QCOMPARE(board->findChildren<QWidget*>(), widgets);

        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 300 WHERE id = ?"), {ids.at(CARDS / 2)});
        board->refresh();
        finish_building(*board);
        QCOMPARE(bar->value(), middle);
    }

    // Past midnight a shown board is the new day's: the cards in view are
    // built in the refresh itself, the old columns are out of sight at once
    // and gone by the next turn of the event loop, and once the rest is built
    // every card is the new day's.
    void a_new_day_replaces_the_shown_board() {
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(23, 59, 50)));
        const QList<qint64> ids = seed_long_column();
        for (const qint64 id : ids)
            db::mark_schedule_taken(id, tvx::today_iso(), QString(), QStringLiteral("8:00 AM"));
        QWidget window;
        HomeWidget* board = show_board(window, QSize(1180, 760));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        finish_building(*board);
        QPointer<PersonColumn> old_column = board->findChild<PersonColumn*>();
        QPointer<DoseCard> old_card = built(*board).value(0);
        QVERIFY(old_column && old_card);
        QCOMPARE(old_card->status(), QStringLiteral("taken"));

        tvx::pin_clock(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 10)));
        board->refresh();
        QVERIFY(old_column && old_card);
        QVERIFY(!old_column->isVisible());
        QList<PersonColumn*> shown;
        for (PersonColumn* column : board->findChildren<PersonColumn*>()) {
            if (column->isVisible())
                shown.append(column);
        }
        QCOMPARE(shown.size(), 1);
        // What the view shows is built, and the new day's.
        QWidget* viewport = board->findChild<QScrollArea*>(QStringLiteral("BoardScroll"))->viewport();
        QList<DoseCard*> in_view;
        for (DoseCard* card : shown.first()->findChildren<DoseCard*>()) {
            if (QRect(card->mapTo(viewport, QPoint(0, 0)), card->size()).intersects(viewport->rect()))
                in_view.append(card);
        }
        QVERIFY(!in_view.isEmpty());
        QCOMPARE(in_view.first()->item().value(QStringLiteral("id")).toLongLong(), ids.first());
        for (DoseCard* card : std::as_const(in_view)) {
            QVERIFY(card->isVisible());
            QCOMPARE(card->status(), QStringLiteral("due"));
        }

        QCoreApplication::processEvents();
        QVERIFY(!old_column);
        QVERIFY(!old_card);
        board->ensure_all_built();
        settle();
        QCOMPARE(board->findChildren<PersonColumn*>(), shown);
        const QList<DoseCard*> every = board->findChildren<DoseCard*>();
        QCOMPARE(every.size(), CARDS);
        for (DoseCard* card : every)
            QCOMPARE(card->status(), QStringLiteral("due"));
        QVERIFY(texts(shown.first()).contains(QStringLiteral("24 due  •  0 taken")));
    }

    // A dose on a card not built yet shows once the card is.
    void a_dose_on_an_unbuilt_card_shows_when_built() {
        const QList<qint64> ids = seed_long_column();
        QWidget window;
        HomeWidget* board = show_board(window, QSize(1180, 760));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        finish_building(*board);
        QVERIFY(!built_card_of(*board, ids.last()));
        QPointer<DoseCard> top = built(*board).value(0);
        QVERIFY(top);

        db::mark_schedule_taken(ids.last(), tvx::today_iso(), QString(), QStringLiteral("8:00 AM"));
        board->refresh();
        finish_building(*board);
        // The cards in view are the ones that were.
        QVERIFY(top);
        QVERIFY(!built_card_of(*board, ids.last()));
        QVERIFY(texts(board->findChild<PersonColumn*>()).contains(QStringLiteral("23 due  •  1 taken")));

        QScrollBar* bar = bar_of(*board);
        bar->setValue(bar->maximum());
        finish_building(*board);
        DoseCard* taken = built_card_of(*board, ids.last());
        QVERIFY(taken);
        QCOMPARE(taken->status(), QStringLiteral("taken"));
    }
};

QTEST_MAIN(TestHomeBoardLazy)
#include "test_home_board_lazy.moc"
