#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {

class NoWheelComboBox;

// "1023 bytes", "2.0 KB", "5.00 MB", or "Database not found yet" for no file.
QString database_size_text(const QString& path);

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

Q_SIGNALS:
    // All data was replaced from a backup: every screen shows it afresh.
    void database_replaced();
    // The Reminders card stored a new choice.
    void reminder_settings_changed();

public Q_SLOTS:
    // Its content is built once; only its own actions rebuild the profiles.
    void refresh() {}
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
    void build_storage();
    void build_backup();
    void build_welcome();
    void rebuild_profiles();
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
};

} // namespace ui
