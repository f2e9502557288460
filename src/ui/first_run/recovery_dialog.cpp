/*
 * Shows the given backups and reports the path of the selected one; it restores nothing itself.
 * Rows are added in the order of the list passed in, and chosen_path uses the current row as an
 * index into the copy of that list, so the widget must not be sorted or filtered on its own.
 */
#include "ui/first_run/recovery_dialog.h"

#include "formats/dates.h"
#include "formats/numbers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

// Passing all three texts to one arg() call fills the markers in a single pass, so a file name
// that contains "%1" is shown unchanged.
QString backup_file_line(const db::BackupFile& backup) {
    return QStringLiteral("%1 — %2\n%3")
        .arg(formats::date_time_text(backup.modified), formats::file_size_text(backup.size),
             QFileInfo(backup.path).fileName());
}

RecoveryDialog::RecoveryDialog(const QList<db::BackupFile>& backups, QWidget* parent)
    : QDialog(parent), m_backups(backups) {
    setWindowTitle(QStringLiteral("Restore from Backup"));
    setObjectName(QStringLiteral("RecoveryDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(12);
    auto* intro = new QLabel(QStringLiteral("Choose the backup to bring back. A copy of the database as it is now is "
                                            "kept in the backup folder first."),
                             this);
    intro->setObjectName(QStringLiteral("MutedText"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("BackupList"));
    m_list->setAccessibleName(QStringLiteral("Backups that can be restored"));
    // Date and size on the first line, the file's name below it: nothing to scroll sideways for.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setSpacing(3);
    for (const db::BackupFile& backup : backups) {
        auto* item = new QListWidgetItem(QStringLiteral("💾  ") + backup_file_line(backup), m_list);
        item->setToolTip(QDir::toNativeSeparators(backup.path));
        // Assistive tools get the two lines as one phrase, with a comma in place of the line
        // break.
        item->setData(Qt::AccessibleTextRole,
                      backup_file_line(backup).replace(QLatin1Char('\n'), QStringLiteral(", ")));
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    layout->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("PrimaryButton"));
    restore->setDefault(true);
    // With no backups there is no current row either, so Restore stays off and only Cancel is
    // left.
    restore->setEnabled(m_list->count() > 0);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(620, 380);
}

// Empty when no row is current. The row stays current after Cancel too, so the dialog's result
// must be checked before the path is used.
QString RecoveryDialog::chosen_path() const {
    const int row = m_list->currentRow();
    return row >= 0 && row < m_backups.size() ? m_backups.at(row).path : QString();
}

} // namespace ui
