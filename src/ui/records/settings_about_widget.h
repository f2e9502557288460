#pragma once

#include "database/auto_backup.h"
#include "ui/common/read_memo.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/no_wheel_inputs.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {

class AutoBackupRunner;
class NoWheelComboBox;
class NoWheelSpinBox;

// The file's size text, or "Database not found yet" for no file.
QString database_size_text(const QString& path);
// "Last automatic backup: 03/15/26, 2:25 PM (1.20 MB)", or that there is none yet.
QString last_auto_backup_text(const db::AutoBackupInfo& info);

// Records → Settings / About: what the program is, the profiles and the
// primary user, where the database lives, backups, and the welcome preview.
class SettingsAboutWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsAboutWidget(QWidget* parent = nullptr);

    QString database_path() const { return m_db_path; }
    QString backup_folder() const { return m_backup_folder; }
    NoWheelComboBox* primary_user_box() const { return m_primary; }
    QLineEdit* profile_input() const { return m_new_profile; }
    // The profile names listed, in order (empty when "No profiles yet." shows).
    QStringList listed_profiles() const;
    QPushButton* remove_button(const QString& name) const;
    QLineEdit* size_field() const { return m_size; }
    QCheckBox* reminders_box() const { return m_reminders; }
    NoWheelComboBox* reminder_lead_box() const { return m_reminder_lead; }
    // Which way reminders go here; the start-with-the-session box (null where
    // the system has no way to start programs at log-in).
    QLabel* reminder_channel_line() const { return m_reminder_channel; }
    QCheckBox* autostart_box() const { return m_autostart; }
    QCheckBox* auto_backup_box() const { return m_auto_backup; }
    NoWheelSpinBox* auto_backup_keep_box() const { return m_auto_keep; }
    // The backup card's lines about automatic backups; empty while one is not shown.
    QString last_auto_backup_line() const;
    QString auto_backup_failure_line() const;

    // The program's one daily-backup runner, whose state the backup card shows
    // (none: the card shows only what the backup folder holds).
    void set_auto_backup_runner(AutoBackupRunner* runner);

Q_SIGNALS:
    // All data was replaced from a backup: every screen shows it afresh.
    void database_replaced();
    // The Reminders card stored a new choice.
    void reminder_settings_changed();

public Q_SLOTS:
    // Its content is built once; only its own actions rebuild the profiles.
    // A refresh shows the automatic backups afresh; a store that cannot be
    // read keeps what the card shows, with the screens' one calm line.
    void refresh();
    void add_profile();
    void remove_profile(qint64 person_id, const QString& name);
    void backup_now();
    void save_backup_as();
    void restore_from_backup();
    void open_database_folder();
    void open_backup_folder();
    void preview_welcome_screen();

private:
    QFrame* card(const QString& title, int minimum_height = 0);
    void build_about();
    void build_profiles();
    void build_reminders();
    void show_reminder_settings();
    void save_reminder_setting(const QString& key, const QString& value);
    void set_start_with_session(bool on);
    void build_storage();
    void build_backup();
    void build_auto_backup(QFrame* frame);
    void show_auto_backup_settings();
    void show_auto_backup_status();
    void save_auto_backup_setting(const std::function<void()>& store);
    void build_welcome();
    void rebuild_profiles();
    void show_profiles(const db::Records& people, const QString& stored_primary);
    bool database_exists_or_warn();
    void open_folder(const QString& folder);
    void save_backup_to(const QString& destination, const QString& failure_text);

    QString m_db_path;
    QString m_backup_folder;
    QVBoxLayout* m_content = nullptr;
    NoWheelComboBox* m_primary = nullptr;
    QVBoxLayout* m_profile_rows = nullptr;
    QLineEdit* m_new_profile = nullptr;
    QLineEdit* m_size = nullptr;
    QCheckBox* m_reminders = nullptr;
    NoWheelComboBox* m_reminder_lead = nullptr;
    QLabel* m_reminder_channel = nullptr;
    QCheckBox* m_autostart = nullptr;
    QPointer<AutoBackupRunner> m_runner;
    ReadMemo m_memo;                        // of the automatic backup settings
    db::AutoBackupSettings m_auto_settings; // as last read from the store
    QCheckBox* m_auto_backup = nullptr;
    NoWheelSpinBox* m_auto_keep = nullptr;
    QLabel* m_last_auto = nullptr;
    QLabel* m_auto_failure = nullptr;
};

} // namespace ui
