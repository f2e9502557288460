#pragma once

#include "database/backup.h"

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;

namespace ui {

// A backup as a list shows it: the date as the cards write it, the time of
// day as the schedules do and the file's size, then its name on a line below.
QString backup_file_line(const db::BackupFile& backup);

// Offered when the database cannot be opened at start: the backups that can be
// restored, newest first; the chosen one is the dialog's result.
class RecoveryDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecoveryDialog(const QList<db::BackupFile>& backups, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // The backup chosen (the first one until another is picked).
    QString chosen_path() const;

private:
    QList<db::BackupFile> m_backups;
    QListWidget* m_list = nullptr;
};

} // namespace ui
