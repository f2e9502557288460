#include "ui/records/history_widget.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/summary_card.h"
#include "ui/common/prompts.h"
#include "ui/records/history_card.h"
#include "ui/records/history_dialog.h"
#include "rules/history_export.h"
#include "rules/history_filter.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace ui {

namespace {

const QString HISTORY_STYLE = card_screen_style(QStringLiteral("HistoryCard")) + themed(R"(
QFrame#PersonColumn { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame#PersonColumn QLabel { background: transparent; }
QPushButton#SelectedToggle { background-color: {selection}; border: 1px solid {accent}; font-weight: bold; }
QPushButton#DeleteButton { background-color: {delete_button}; border: 1px solid {delete_border}; }
QPushButton#EditButton { background-color: {edit_button}; border: 1px solid {accent}; }
QScrollArea#HistoryScroll, QWidget#HistoryColumns { background: transparent; }
)") + form_field_style({QStringLiteral("QComboBox")});

QString thousands(qint64 n) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(n));
}

bool same_page(const db::DoseLogPage& a, const db::DoseLogPage& b) {
    return a.total == b.total && a.today == b.today && a.matching == b.matching && a.logs == b.logs;
}

} // namespace

bool HistoryWidget::Snapshot::operator==(const Snapshot& other) const {
    return mode == other.mode && sort == other.sort && people == other.people && same_page(page, other.page);
}

HistoryWidget::HistoryWidget(QWidget* parent) : QWidget(parent), m_mode(rules::DEFAULT_FILTER_MODE) {
    setStyleSheet(HISTORY_STYLE);
    auto* root = page_layout(this);
    const PageHeader header =
        page_header(this, QStringLiteral("📖 Dose History"),
                    QStringLiteral("Track every dose. Edit saved entries and review each person side-by-side."),
                    QStringLiteral("➕ Log Dose"), QStringLiteral("LogDoseButton"));
    auto* export_button = new QPushButton(QStringLiteral("⬇ Export CSV…"), this);
    export_button->setObjectName(QStringLiteral("ExportCsvButton"));
    export_button->setMinimumHeight(42);
    header.row->insertWidget(header.row->indexOf(header.button), export_button, 0, Qt::AlignTop);
    root->addLayout(header.row);
    connect(header.button, &QPushButton::clicked, this, &HistoryWidget::add_log);
    connect(export_button, &QPushButton::clicked, this, &HistoryWidget::export_csv);

    m_counters = new QHBoxLayout();
    m_counters->setSpacing(12);
    root->addLayout(m_counters);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    for (const rules::FilterOption& option : rules::FILTER_OPTIONS) {
        auto* button = new QPushButton(option.label, this);
        button->setProperty("mode", option.mode);
        connect(button, &QPushButton::clicked, this, [this, mode = option.mode] { set_filter(mode); });
        m_filter_buttons.append(button);
        filters->addWidget(button);
    }
    filters->addStretch(1);
    filters->addWidget(new QLabel(QStringLiteral("Peptide"), this));
    m_peptide = new NoWheelComboBox(this);
    m_peptide->setObjectName(QStringLiteral("PeptideFilter"));
    m_peptide->setAccessibleName(QStringLiteral("Peptide"));
    m_peptide->setMinimumWidth(180);
    m_peptide->addItem(rules::ALL_PEPTIDES, QVariant());
    filters->addWidget(m_peptide);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("Sort"), this));
    m_sort = new NoWheelComboBox(this);
    m_sort->setObjectName(QStringLiteral("SortChoice"));
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    m_sort->setMinimumWidth(150);
    m_sort->addItems(rules::SORT_OPTIONS);
    filters->addWidget(m_sort);
    root->addLayout(filters);

    auto* more = new QHBoxLayout();
    m_more_note = text_label(QString(), QStringLiteral("MutedText"), this, false);
    m_more_note->setObjectName(QStringLiteral("MoreNote"));
    m_more_button = new QPushButton(QStringLiteral("⬇️ Show more"), this);
    m_more_button->setObjectName(QStringLiteral("ShowMoreButton"));
    more->addWidget(m_more_note);
    more->addWidget(m_more_button);
    more->addStretch(1);
    root->addLayout(more);
    m_more_note->hide();
    m_more_button->hide();
    connect(m_more_button, &QPushButton::clicked, this, &HistoryWidget::show_more);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("HistoryScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* host = new QWidget(m_scroll);
    host->setObjectName(QStringLiteral("HistoryColumns"));
    m_columns_row = new QHBoxLayout(host);
    m_columns_row->setContentsMargins(0, 0, 0, 0);
    m_columns_row->setSpacing(14);
    m_scroll->setWidget(host);
    root->addWidget(m_scroll, 1);

    connect(m_peptide, &QComboBox::currentIndexChanged, this, [this] {
        restart_paging();
        refresh();
    });
    connect(m_sort, &QComboBox::currentIndexChanged, this, &HistoryWidget::refresh);
    refresh();
}

void HistoryWidget::restart_paging() {
    m_pages = 1;
}

db::DoseLogFilter HistoryWidget::current_filter() const {
    db::DoseLogFilter filter;
    const rules::DateWindow window = rules::date_window(m_mode, tvx::today());
    if (window.limited()) {
        filter.first_date = window.first.toString(Qt::ISODate);
        filter.last_date = window.last.toString(Qt::ISODate);
    }
    filter.peptide_id = db::optional_id(m_peptide->currentData());
    return filter;
}

void HistoryWidget::set_filter(const QString& mode) {
    m_mode = mode;
    restart_paging();
    refresh();
}

void HistoryWidget::show_more() {
    ++m_pages;
    refresh();
}

void HistoryWidget::rebuild_peptide_list(const db::Records& peptides) {
    if (peptides == m_peptides)
        return;
    m_peptides = peptides;
    const QVariant chosen = m_peptide->currentData();
    const QSignalBlocker quiet(m_peptide);
    m_peptide->clear();
    m_peptide->addItem(rules::ALL_PEPTIDES, QVariant());
    for (const db::Record& peptide : peptides)
        m_peptide->addItem(peptide.value(QStringLiteral("name")).toString(), peptide.value(QStringLiteral("id")));
    // The choice stays where the compound still exists; otherwise every peptide.
    const int index = chosen.isNull() ? 0 : m_peptide->findData(chosen);
    m_peptide->setCurrentIndex(index < 0 ? 0 : index);
}

void HistoryWidget::refresh() {
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    // The columns keep the snapshot they show when a read fails.
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void HistoryWidget::read_and_show() {
    // The same store, day and choices show the same logs.
    if (m_memo.unmoved({m_mode, m_pages, m_peptide->currentData(), m_sort->currentText()}))
        return;
    Snapshot now;
    // The peptide choice goes first: the filter reads it.
    rebuild_peptide_list(db::get_peptides());
    now.people = db::get_people();
    db::DoseLogFilter filter = current_filter();
    filter.limit = PAGE_SIZE * m_pages;
    now.page = db::get_dose_log_page(filter);
    now.mode = m_mode;
    now.sort = m_sort->currentText();
    if (m_has_snapshot && now == m_last)
        return;
    const bool rebuild_columns = !m_has_snapshot || now.people != m_column_people;
    m_last = now;
    m_has_snapshot = true;

    for (QPushButton* button : std::as_const(m_filter_buttons)) {
        button->setObjectName(button->property("mode").toString() == m_mode ? QStringLiteral("SelectedToggle")
                                                                            : QString());
        button->style()->unpolish(button);
        button->style()->polish(button);
    }

    // The store applied the window and the peptide; this orders what it gave.
    m_shown =
        rules::filter_logs(now.page.logs, m_mode, m_peptide->currentIndex() > 0 ? m_peptide->currentText() : QString(),
                           now.sort, tvx::today());

    const ScrollKeeper keep(m_scroll);
    clear_layout(m_counters);

    QList<SummaryCard*> counters{
        new SummaryCard(QStringLiteral("Today"), now.page.today, this),
        new SummaryCard(QStringLiteral("Showing"), m_shown.size(), this),
        new SummaryCard(QStringLiteral("Total Logs"), now.page.total, this),
    };
    QStringList names;
    QStringList counts;
    QList<db::Records> per_person;
    for (const db::Record& person : std::as_const(now.people)) {
        const qint64 id = person.value(QStringLiteral("id")).toLongLong();
        db::Records mine;
        for (const db::Record& log : std::as_const(m_shown)) {
            if (log.value(QStringLiteral("person_id")).toLongLong() == id)
                mine.append(log);
        }
        names << person.value(QStringLiteral("name")).toString();
        counts << QString::number(mine.size());
        per_person.append(mine);
    }
    if (!now.people.isEmpty())
        counters.append(new SummaryCard(names.join(QStringLiteral(" / ")), counts.join(QStringLiteral(" / ")), this));
    for (SummaryCard* counter : counters)
        m_counters->addWidget(counter);
    m_counters->addStretch(1);

    const bool cut = now.page.matching > now.page.logs.size();
    m_more_note->setText(QStringLiteral("Showing the newest %1 of %2")
                             .arg(thousands(now.page.logs.size()), thousands(now.page.matching)));
    m_more_note->setVisible(cut);
    m_more_button->setVisible(cut);

    // Columns stay while the profiles do; each keeps the cards that did not change.
    // They are filled while hidden: every card shown in a visible column would
    // lay the whole window out again, one pass per card.
    QWidget* host = m_scroll->widget();
    host->hide();
    if (rebuild_columns) {
        clear_layout(m_columns_row);
        m_columns.clear();
        for (int i = 0; i < now.people.size(); ++i) {
            auto* column = new PersonHistoryColumn(names.at(i), {}, host);
            connect(column, &PersonHistoryColumn::edit_requested, this, &HistoryWidget::edit_log);
            connect(column, &PersonHistoryColumn::delete_requested, this, &HistoryWidget::delete_log);
            m_columns.append(column);
            m_columns_row->addWidget(column, 1, Qt::AlignTop);
            column->show();
        }
        m_column_people = now.people;
    }
    for (int i = 0; i < m_columns.size(); ++i)
        m_columns.at(i)->set_logs(names.at(i), per_person.at(i));

    host->show();
}

void HistoryWidget::add_log() {
    open_dose_form({});
}

void HistoryWidget::edit_log(const db::Record& log) {
    open_dose_form(log);
}

void HistoryWidget::open_dose_form(const db::Record& log) {
    if (run_held([this, &log] {
            std::unique_ptr<DoseLogDialog> dialog;
            if (!run_or_warn(this, QStringLiteral("Could not open the dose form"),
                             [&] { dialog = std::make_unique<DoseLogDialog>(this, log); }))
                return false;
            return dialog->exec() == QDialog::Accepted;
        }))
        refresh();
}

void HistoryWidget::export_csv() {
    run_held([this] {
        const QString path =
            prompts::save_file_name(this, QStringLiteral("Export History as CSV"),
                                    QDir::home().filePath(rules::history_export_file_name(tvx::today())),
                                    QStringLiteral("CSV Files (*.csv);;All Files (*)"));
        if (path.isEmpty())
            return false;
        const db::DoseLogFilter filter = current_filter();
        qint64 rows = 0;
        if (run_or_warn(this, QStringLiteral("Could not export history"), [&] {
                // Years of logs take a second or two; the pointer says so.
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
                rows = rules::write_history_csv(path,
                                                [&filter](const auto& sink) { db::for_each_dose_log(filter, sink); });
            }))
            prompts::information(this, QStringLiteral("History Exported"),
                                 QStringLiteral("%1 %2 written to:\n\n%3")
                                     .arg(thousands(rows), rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"),
                                          QDir::toNativeSeparators(path)));
        return false;
    });
}

void HistoryWidget::delete_log(const db::Record& log) {
    const qint64 id = log.value(QStringLiteral("id")).toLongLong();
    if (ask_and_run(this, QStringLiteral("Delete dose log?"),
                    QStringLiteral("Delete this dose history entry? This will not automatically add dose back to the "
                                   "vial."),
                    QStringLiteral("Could not delete dose"), [id] { db::delete_dose_log(id); }))
        refresh();
}

} // namespace ui
