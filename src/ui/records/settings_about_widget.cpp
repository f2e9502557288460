/*
 * Builds the settings screen as a scrolling column of cards and carries out what their controls
 * ask for: backups and restore, profiles, reminders, start at log-in, folders and the welcome
 * preview. The controls hold no truth of their own. A change is stored first, then the card is
 * filled again from what is stored, with signals blocked so that the filling does not count as
 * another change. Long work on the database file runs as a store job, and the daily backup belongs
 * to a runner handed in from outside, which may be absent. A restore replaces the data under the
 * whole program, so it ends with a signal to the other screens.
 */
#include "ui/records/settings_about_widget.h"

#include "app_info.h"
#include "autostart.h"
#include "clock.h"
#include "database/database.h"
#include "desktop_notifications.h"
#include "styles.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "rules/dose_reminders.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/first_run/welcome_screen.h"
#include "ui/home/dose_reminders.h"
#include "ui/records/auto_backup_runner.h"
#include "ui/records/store_job.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

namespace {

// The selectors match the object names set further down, such as ProfileRow, ReadOnlyField and
// BackupFailureText; a name changed in one place only loses its style without any error. The names
// in braces stand for theme colours.
const QString SETTINGS_STYLE = themed(R"(
QWidget#SettingsBody, QWidget#ProfileRow { background: transparent; }
QPushButton#RemoveProfileButton { padding: 6px 4px; }
QLabel, QCheckBox { background: transparent; }
QLineEdit#ReadOnlyField { color: {read_only_text}; }
QLabel#BackupFailureText { color: {backup_failure}; font-size: 12px; }
)") + form_field_style({QStringLiteral("QLineEdit"), QStringLiteral("QComboBox"), QStringLiteral("QSpinBox")});

// Enough for months of daily copies; each is as big as the database.
constexpr int AUTO_BACKUP_KEEP_MAX = 365;

} // namespace

// Takes the path instead of reading a member, so it serves both the first fill of the storage card
// and the update after a restore. A folder at that path counts as not found, like a missing file.
QString database_size_text(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return QStringLiteral("Database not found yet");
    return formats::file_size_text(info.size());
}

// Without a copy there is no time or size to print, so that case must be answered before the two
// are formatted.
QString last_auto_backup_text(const db::AutoBackupInfo& info) {
    if (!info.exists())
        return QStringLiteral("Last automatic backup: none yet");
    return QStringLiteral("Last automatic backup: %1 (%2)")
        .arg(formats::date_time_text(info.time), formats::file_size_text(info.size));
}

// The layout in m_content must exist before any build function runs, because card() adds to it and
// takes its parent from it. The order of the build calls is the order on screen. Both paths are
// made absolute once here, so a later change of the working directory does not move them.
SettingsAboutWidget::SettingsAboutWidget(QWidget* parent)
    : QWidget(parent), m_db_path(QFileInfo(db::db_file()).absoluteFilePath()),
      m_backup_folder(QFileInfo(db::backup_folder()).absoluteFilePath()) {
    setObjectName(QStringLiteral("SettingsAboutWidget"));
    setStyleSheet(SETTINGS_STYLE);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the width of the window, so that wrapped texts reflow; only the height
    // is then left to scroll.
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("SettingsBody"));
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(24, 24, 24, 24);
    m_content->setSpacing(18);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    m_content->addWidget(text_label(QStringLiteral("⚙️ Settings / About"), QStringLiteral("SectionTitle"), body));
    m_content->addWidget(
        text_label(QStringLiteral("Backups, profiles, reminders, where the data is kept, and app information."),
                   QStringLiteral("MutedText"), body));
    // Backup and restore first: what a user comes here for most, seen without scrolling.
    build_backup();
    build_profiles();
    build_reminders();
    build_storage();
    build_welcome();
    build_about();
    m_content->addStretch(1);
    // Comes after build_profiles, which creates the row layout and the primary user box that this
    // fills.
    rebuild_profiles();
}

// Returns a frame that is already in the column, with its title in place. Its layout is a
// QVBoxLayout, and the builders rely on that when they cast frame->layout() back; another layout
// type here would break those casts. A minimum height of zero or less sets none.
QFrame* SettingsAboutWidget::card(const QString& title, int minimum_height) {
    auto* frame = new QFrame(m_content->parentWidget());
    frame->setObjectName(QStringLiteral("PanelCard"));
    if (minimum_height > 0)
        frame->setMinimumHeight(minimum_height);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    layout->addWidget(text_label(title, QStringLiteral("CardTitle"), frame));
    m_content->addWidget(frame);
    return frame;
}

void SettingsAboutWidget::build_about() {
    QFrame* frame = card(QStringLiteral("🧬 About"), 170);
    const QStringList lines = {
        tvx::APP_NAME,
        QStringLiteral("Version ") + tvx::APP_VERSION,
        tvx::APP_EDITION,
        tvx::APP_TAGLINE,
        QString(),
        QStringLiteral("A multi-user platform for injectable, vitamin, schedule, inventory, and history tracking."),
        QString(),
        QStringLiteral("Important: This application is an organizational tool only. Users are responsible for "
                       "independently verifying all information before use."),
    };
    auto* text = new QLabel(lines.join(QLatin1Char('\n')), frame);
    text->setWordWrap(true);
    // Lets the user select the version and copy it, for example into a message asking for help.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frame->layout()->addWidget(text);
}

// Creates the controls, fills them from the stored settings and only then connects them, so that
// building the card neither saves a setting nor announces a change.
void SettingsAboutWidget::build_reminders() {
    QFrame* frame = card(QStringLiteral("🔔 Reminders"));
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    layout->addWidget(text_label(QStringLiteral("A reminder when a scheduled dose of today comes due and is not taken "
                                                "yet. With reminders on, closing the window keeps Tressvane running "
                                                "so that they arrive."),
                                 QStringLiteral("MutedText"), frame));
    // Which way they go on this desktop, looked up as the card is built.
    m_reminder_channel = text_label(tvx::notification_channel_text(tvx::detect_notification_channel()),
                                    QStringLiteral("MutedText"), frame);
    layout->addWidget(m_reminder_channel);

    m_reminders = new QCheckBox(QStringLiteral("Remind me when a dose is due"), frame);
    m_reminders->setObjectName(QStringLiteral("DoseRemindersBox"));
    layout->addWidget(m_reminders);

    auto* lead_row = new QHBoxLayout;
    lead_row->addWidget(text_label(QStringLiteral("Remind"), QStringLiteral("MutedText"), frame, false));
    m_reminder_lead = new NoWheelComboBox(frame);
    m_reminder_lead->setObjectName(QStringLiteral("ReminderLeadBox"));
    m_reminder_lead->setAccessibleName(QStringLiteral("Remind this many minutes before"));
    m_reminder_lead->setMinimumWidth(90);
    // Each entry carries its minutes as data beside the text; show_reminder_settings finds the
    // stored value by that data and the save handler reads it from there.
    for (int minutes : rules::DOSE_REMINDER_LEAD_CHOICES)
        m_reminder_lead->addItem(QString::number(minutes), minutes);
    lead_row->addWidget(m_reminder_lead);
    lead_row->addWidget(text_label(QStringLiteral("minutes before"), QStringLiteral("MutedText"), frame, false));
    lead_row->addStretch(1);
    layout->addLayout(lead_row);

    // The box exists only where the platform can start the program at log-in, so other code has to
    // test m_autostart before using it, as refresh does.
    if (tvx::autostart::supported()) {
        m_autostart = new QCheckBox(QStringLiteral("Start Tressvane when I log in (minimised to the tray)"), frame);
        m_autostart->setObjectName(QStringLiteral("AutostartBox"));
        // Set before the connection below; the other way round, opening the screen with the entry
        // present would write it again.
        m_autostart->setChecked(tvx::autostart::is_enabled());
        layout->addWidget(m_autostart);
        connect(m_autostart, &QCheckBox::toggled, this, &SettingsAboutWidget::set_start_with_session);
    }

    show_reminder_settings();
    // The switch is stored as the text 1 or 0. Saving fills the card again, which also enables or
    // greys out the choice of minutes.
    connect(m_reminders, &QCheckBox::toggled, this, [this](bool on) {
        save_reminder_setting(rules::DOSE_REMINDERS_SETTING, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_reminder_lead, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that no entry is selected and there is no number of minutes to
        // store.
        if (index >= 0)
            save_reminder_setting(rules::DOSE_REMINDER_LEAD_SETTING, m_reminder_lead->itemData(index).toString());
    });
}

// Reached only through the box, so m_autostart exists here. The change is tried first and the box
// is then set from what the system reports, not from the click.
void SettingsAboutWidget::set_start_with_session(bool on) {
    QString error;
    if (!tvx::autostart::set_enabled(on, &error))
        prompts::warning(this,
                         on ? QStringLiteral("Could not turn on starting at log-in")
                            : QStringLiteral("Could not turn off starting at log-in"),
                         error);
    // The box shows what is there, also after a failure.
    const QSignalBlocker block(m_autostart);
    // With signals on, taking back a failed switch would emit toggled and call this method again:
    // a failed turning on would be followed by an attempt to turn off.
    m_autostart->setChecked(tvx::autostart::is_enabled());
}

// Brings both controls in line with the store. They are blocked while this happens, because their
// handlers save and then call this method, so every fill would otherwise start another save.
void SettingsAboutWidget::show_reminder_settings() {
    const QSignalBlocker block_box(m_reminders);
    const QSignalBlocker block_lead(m_reminder_lead);
    const bool on = rules::dose_reminders_enabled();
    m_reminders->setChecked(on);
    // findData gives -1 when the stored minutes are not among the choices. The box then shows no
    // selection, and the stored number stays as it is until the user picks one.
    m_reminder_lead->setCurrentIndex(m_reminder_lead->findData(rules::dose_reminder_lead_minutes()));
    m_reminder_lead->setEnabled(on);
}

// Both reminder controls save through here. A store that throws ends in a warning, after which the
// control falls back to the stored value instead of keeping the click.
void SettingsAboutWidget::save_reminder_setting(const QString& key, const QString& value) {
    run_or_warn(this, QStringLiteral("Could not save the reminder setting"), [&] { db::set_app_setting(key, value); });
    // The card shows what is stored, also after a failed save.
    show_reminder_settings();
    // Sent after the write, so a listener that reads the settings in answer finds the new values.
    // It also goes out when the save failed; the stored values are then the old ones.
    Q_EMIT reminder_settings_changed();
}

// Lays out the fixed parts only: the primary user box, an empty layout for the rows and the line
// for a new name. rebuild_profiles fills the first two, at the end of the constructor and after
// each change to the profiles.
void SettingsAboutWidget::build_profiles() {
    QFrame* frame = card(QStringLiteral("👥 Manage Profiles"));
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    layout->addWidget(
        text_label(QStringLiteral("Add or remove tracked users. Each profile has its own schedules and dose history."),
                   QStringLiteral("MutedText"), frame));

    auto* primary_row = new QHBoxLayout;
    primary_row->addWidget(
        text_label(QStringLiteral("Primary user (greeting):"), QStringLiteral("MutedText"), frame, false));
    m_primary = new NoWheelComboBox(frame);
    m_primary->setObjectName(QStringLiteral("PrimaryUserBox"));
    m_primary->setAccessibleName(QStringLiteral("Primary user (greeting)"));
    m_primary->setMinimumWidth(220);
    primary_row->addWidget(m_primary);
    primary_row->addStretch(1);
    layout->addLayout(primary_row);
    // Answers the user's pick, since show_profiles blocks the box while filling it. The setting
    // holds the name and not the id, which is why show_profiles looks it up by name; a blank text
    // is not stored.
    connect(m_primary, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (name.trimmed().isEmpty())
            return;
        run_or_warn(this, QStringLiteral("Could not save the primary user"),
                    [&] { db::set_app_setting(QStringLiteral("primary_user"), name); });
    });

    m_profile_rows = new QVBoxLayout;
    m_profile_rows->setSpacing(6);
    layout->addLayout(m_profile_rows);

    auto* add_row = new QHBoxLayout;
    m_new_profile = new QLineEdit(frame);
    m_new_profile->setObjectName(QStringLiteral("NewProfileInput"));
    m_new_profile->setPlaceholderText(QStringLiteral("New profile name, example: Bob"));
    m_new_profile->setAccessibleName(QStringLiteral("New profile name"));
    auto* add = new QPushButton(QStringLiteral("+ Add Profile"), frame);
    add->setObjectName(QStringLiteral("AddProfileButton"));
    add_row->addWidget(m_new_profile, 1);
    add_row->addWidget(add);
    layout->addLayout(add_row);
    connect(add, &QPushButton::clicked, this, &SettingsAboutWidget::add_profile);
    // Enter in the name field does the same as the button, with the same checks.
    connect(m_new_profile, &QLineEdit::returnPressed, this, &SettingsAboutWidget::add_profile);
}

void SettingsAboutWidget::build_storage() {
    QFrame* frame = card(QStringLiteral("📁 Storage"), 215);
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // Adds one label and one read-only field to the grid and hands the field back, for a caller
    // that has to change it later. A line edit, unlike a label, lets a path too long for the card
    // be scrolled and copied.
    auto add_field = [&](int row, const QString& label, const QString& value) {
        grid->addWidget(text_label(label, QStringLiteral("MutedText"), frame, false), row, 0);
        auto* field = new QLineEdit(value, frame);
        field->setObjectName(QStringLiteral("ReadOnlyField"));
        field->setReadOnly(true);
        // Shows the beginning of a long path; a line edit otherwise puts the cursor at the end and
        // scrolls there.
        field->setCursorPosition(0);
        // Drops the colon for screen readers: "Database:" is announced as "Database". A label
        // passed without a colon would lose its last letter.
        field->setAccessibleName(label.chopped(1));
        grid->addWidget(field, row, 1);
        return field;
    };
    add_field(0, QStringLiteral("Database:"), QDir::toNativeSeparators(m_db_path));
    // The one field kept in a member, because a restore changes the size while both paths stay the
    // same.
    m_size = add_field(1, QStringLiteral("Database Size:"), database_size_text(m_db_path));
    add_field(2, QStringLiteral("Backup Folder:"), QDir::toNativeSeparators(m_backup_folder));
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* open_db = new QPushButton(QStringLiteral("Open Database Folder"), frame);
    auto* open_backups = new QPushButton(QStringLiteral("Open Backup Folder"), frame);
    buttons->addWidget(open_db);
    buttons->addWidget(open_backups);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(open_db, &QPushButton::clicked, this, &SettingsAboutWidget::open_database_folder);
    connect(open_backups, &QPushButton::clicked, this, &SettingsAboutWidget::open_backup_folder);
}

// Manual copies, restore and the daily backup share this card: build_auto_backup goes on filling
// the same frame, so its controls land below the three buttons.
void SettingsAboutWidget::build_backup() {
    QFrame* frame = card(QStringLiteral("💾 Backup"), 165);
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    layout->addWidget(
        text_label(QStringLiteral("Create a timestamped copy of your current database before major edits or updates."),
                   QStringLiteral("MutedText"), frame));
    auto* buttons = new QHBoxLayout;
    auto* now = new QPushButton(QStringLiteral("Backup Now"), frame);
    now->setObjectName(QStringLiteral("PrimaryButton"));
    auto* save_as = new QPushButton(QStringLiteral("Save Backup As..."), frame);
    auto* restore = new QPushButton(QStringLiteral("Restore from Backup..."), frame);
    buttons->addWidget(now);
    buttons->addWidget(save_as);
    buttons->addWidget(restore);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(now, &QPushButton::clicked, this, &SettingsAboutWidget::backup_now);
    connect(save_as, &QPushButton::clicked, this, &SettingsAboutWidget::save_backup_as);
    connect(restore, &QPushButton::clicked, this, &SettingsAboutWidget::restore_from_backup);
    build_auto_backup(frame);
}

// Expects the backup card's frame with its column layout. Settings and status are filled in before
// the handlers are connected, so building the card stores nothing and starts no backup.
void SettingsAboutWidget::build_auto_backup(QFrame* frame) {
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    m_auto_backup = new QCheckBox(QStringLiteral("Back up automatically once a day"), frame);
    m_auto_backup->setObjectName(QStringLiteral("AutoBackupBox"));
    layout->addWidget(m_auto_backup);

    auto* keep_row = new QHBoxLayout;
    keep_row->addWidget(text_label(QStringLiteral("Keep the newest"), QStringLiteral("MutedText"), frame, false));
    m_auto_keep = new NoWheelSpinBox(frame);
    m_auto_keep->setObjectName(QStringLiteral("AutoBackupKeepBox"));
    m_auto_keep->setAccessibleName(QStringLiteral("Automatic backups to keep"));
    // The lower bound is 1, so the automatic backups can be turned off with the box above but not
    // set to keep none.
    m_auto_keep->setRange(1, AUTO_BACKUP_KEEP_MAX);
    // Stored when a value is chosen, not at every digit typed.
    m_auto_keep->setKeyboardTracking(false);
    m_auto_keep->setMinimumWidth(90);
    keep_row->addWidget(m_auto_keep);
    keep_row->addWidget(text_label(QStringLiteral("automatic backups"), QStringLiteral("MutedText"), frame, false));
    keep_row->addStretch(1);
    layout->addLayout(keep_row);
    layout->addWidget(
        text_label(QStringLiteral("Older automatic backups are removed; backups you make yourself are always kept."),
                   QStringLiteral("MutedText"), frame));

    m_last_auto = text_label(QString(), QStringLiteral("MutedText"), frame);
    m_last_auto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_last_auto);
    m_auto_failure = text_label(QString(), QStringLiteral("BackupFailureText"), frame);
    m_auto_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until show_auto_backup_status finds a failure to report; with no runner set it stays
    // hidden.
    m_auto_failure->hide();
    layout->addWidget(m_auto_failure);

    show_auto_backup_settings();
    show_auto_backup_status();
    connect(m_auto_backup, &QCheckBox::toggled, this, [this](bool on) {
        // Saving also reads the settings back into m_auto_settings, so the test below looks at
        // what was stored and not at the click. If turning on could not be saved, the old value
        // stands and no backup is started.
        save_auto_backup_setting([on] { db::set_auto_backup_enabled(on); });
        // Turned on: today's copy is written now when there is none yet.
        if (m_runner && m_auto_settings.enabled)
            m_runner->run_if_due();
    });
    connect(m_auto_keep, &QSpinBox::valueChanged, this,
            [this](int keep) { save_auto_backup_setting([keep] { db::set_auto_backup_keep(keep); }); });
}

// Reads the settings again only when the memo says the store has moved, then sets the controls in
// any case. The controls are therefore right even if the read was skipped or failed, as they
// follow the values held in m_auto_settings.
void SettingsAboutWidget::show_auto_backup_settings() {
    read_or_keep(this, m_memo, [this] {
        if (!m_memo.unmoved())
            m_auto_settings = db::auto_backup_settings();
    });
    // What was read last, also when this read failed: a click whose save failed must not stay shown.
    const QSignalBlocker block_box(m_auto_backup);
    // The spin box is blocked as well: setValue would otherwise run the handler that stores the
    // number, and that handler ends here again.
    const QSignalBlocker block_keep(m_auto_keep);
    m_auto_backup->setChecked(m_auto_settings.enabled);
    m_auto_keep->setValue(m_auto_settings.keep);
    m_auto_keep->setEnabled(m_auto_settings.enabled);
}

// Common path for the switch and the number: store, show what is stored, then tell the runner. The
// order matters, because the switch handler reads m_auto_settings as soon as this returns. The
// runner is told after a failed save too.
void SettingsAboutWidget::save_auto_backup_setting(const std::function<void()>& store) {
    run_or_warn(this, QStringLiteral("Could not save the setting"), store);
    // The card shows what is stored, also after a failed save.
    show_auto_backup_settings();
    if (m_runner)
        m_runner->check_again();
}

// Puts the runner's state and the newest copy into words. It is called when the runner starts,
// finishes or fails, when a runner is set and on refresh, so it works out both lines afresh each
// time and keeps no state between calls.
void SettingsAboutWidget::show_auto_backup_status() {
    if (m_runner && m_runner->running())
        m_last_auto->setText(QStringLiteral("Writing today's automatic backup…"));
    else
        m_last_auto->setText(last_auto_backup_text(db::last_auto_backup()));
    // Without a runner the failure is empty, which hides the line below.
    const QString failure = m_runner ? m_runner->last_failure() : QString();
    // The text is set even when there is no failure, so the label's text alone says nothing;
    // whether it is hidden decides.
    m_auto_failure->setText(QStringLiteral("⚠ The last automatic backup failed: %1").arg(failure));
    m_auto_failure->setVisible(!failure.isEmpty());
}

// Accepts null, which leaves the card with the last copy's line and no failure. The old runner is
// disconnected first: it then no longer changes this card, and setting the same runner twice does
// not connect it twice.
void SettingsAboutWidget::set_auto_backup_runner(AutoBackupRunner* runner) {
    if (m_runner)
        disconnect(m_runner, nullptr, this, nullptr);
    m_runner = runner;
    if (runner) {
        connect(runner, &AutoBackupRunner::backup_started, this, &SettingsAboutWidget::show_auto_backup_status);
        connect(runner, &AutoBackupRunner::backup_written, this, &SettingsAboutWidget::show_auto_backup_status);
        connect(runner, &AutoBackupRunner::backup_failed, this, &SettingsAboutWidget::show_auto_backup_status);
    }
    // The new runner may already be writing or have failed before it was connected, and those
    // signals will not come again.
    show_auto_backup_status();
}

// Brings up to date what can change without this screen: the automatic backup's settings and
// status and the log-in entry. Profiles, reminders and the database size are not read here; they
// follow their own actions and a restore. A postponed refresh hands itself over to be run later.
void SettingsAboutWidget::refresh() {
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    // The settings keep what shows when the store cannot be read; the folder needs no store.
    show_auto_backup_settings();
    show_auto_backup_status();
    // The entry may have been removed by the desktop's own settings meanwhile.
    if (m_autostart) {
        // Blocked because this only reports the entry; an emitted toggled would go to
        // set_start_with_session and write it.
        const QSignalBlocker block(m_autostart);
        m_autostart->setChecked(tvx::autostart::is_enabled());
    }
}

QString SettingsAboutWidget::last_auto_backup_line() const {
    return m_last_auto->isHidden() ? QString() : m_last_auto->text();
}

// Asks isHidden and not isVisible: a failure line that was shown still counts while the whole
// screen is out of view, where isVisible would say no.
QString SettingsAboutWidget::auto_backup_failure_line() const {
    return m_auto_failure->isHidden() ? QString() : m_auto_failure->text();
}

void SettingsAboutWidget::build_welcome() {
    QFrame* frame = card(QStringLiteral("🧬 Welcome Screen"));
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    layout->addWidget(
        text_label(QStringLiteral("Preview the feature highlights screen that new users see on first launch."),
                   QStringLiteral("MutedText"), frame));
    auto* row = new QHBoxLayout;
    auto* preview = new QPushButton(QStringLiteral("Preview Welcome Screen"), frame);
    row->addWidget(preview);
    row->addStretch(1);
    layout->addLayout(row);
    connect(preview, &QPushButton::clicked, this, &SettingsAboutWidget::preview_welcome_screen);
}

// ---- Profiles ---------------------------------------------------------------

void SettingsAboutWidget::rebuild_profiles() {
    // Everything is read before anything is taken down: a failed read keeps the list shown.
    read_or_keep(this, [this] {
        const db::Records people = db::get_people();
        const QString stored = db::get_app_setting(QStringLiteral("primary_user"));
        // Runs only when both reads above succeeded, as an exception from either leaves before it.
        show_profiles(people, stored);
    });
}

// Replaces all rows and the entries of the primary user box from one reading of the people, so the
// two cannot disagree. It reads nothing itself, which lets the caller finish every read before the
// old rows go.
void SettingsAboutWidget::show_profiles(const db::Records& people, const QString& stored) {
    clear_layout(m_profile_rows);
    QStringList names;
    for (const db::Record& person : people) {
        const QString name = person.value(QStringLiteral("name")).toString();
        const qint64 id = person.value(QStringLiteral("id")).toLongLong();
        names.append(name);
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("ProfileRow"));
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(QStringLiteral("👤  ") + name, row);
        label->setObjectName(QStringLiteral("ProfileName"));
        auto* remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setObjectName(QStringLiteral("RemoveProfileButton"));
        remove->setFixedWidth(80);
        remove->setAccessibleName(QStringLiteral("Remove %1").arg(name));
        // The bare name travels with the button, since the button's text is the same in each row;
        // listed_profiles and remove_button find profiles through it.
        remove->setProperty("profile_name", name);
        row_layout->addWidget(label, 1);
        row_layout->addWidget(remove);
        // Id and name are captured by value, because the loop's variables are gone by the time the
        // button is clicked.
        connect(remove, &QPushButton::clicked, this, [this, id, name] { remove_profile(id, name); });
        m_profile_rows->addWidget(row);
    }
    if (people.isEmpty())
        m_profile_rows->addWidget(text_label(QStringLiteral("No profiles yet."), QStringLiteral("MutedText"), this));

    // Filling the choice stores nothing; only the user's own pick does.
    const QSignalBlocker block(m_primary);
    m_primary->clear();
    m_primary->addItems(names);
    const int index = names.indexOf(stored);
    // With Ann and Bob listed and Bob stored, index is 1 and Bob is selected. If the stored name
    // is not in the list, the first entry is shown but not stored, and an empty list selects
    // nothing.
    m_primary->setCurrentIndex(index >= 0 ? index : (names.isEmpty() ? -1 : 0));
}

QStringList SettingsAboutWidget::listed_profiles() const {
    QStringList names;
    for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("RemoveProfileButton")))
        names.append(button->property("profile_name").toString());
    return names;
}

// Compares the name exactly, with upper and lower case apart, and gives null when no row carries
// it, so the result has to be tested.
QPushButton* SettingsAboutWidget::remove_button(const QString& name) const {
    for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("RemoveProfileButton"))) {
        if (button->property("profile_name").toString() == name)
            return button;
    }
    return nullptr;
}

// Spaces around the name are cut off, and a blank name is ignored without a message. The typed
// text is cleared only after the profile was stored, so a duplicate or a failure leaves it there
// to be corrected.
void SettingsAboutWidget::add_profile() {
    const QString name = m_new_profile->text().trimmed();
    if (name.isEmpty())
        return;
    try {
        for (const db::Record& person : db::get_people()) {
            // Case does not count: with Bob in the list, "bob" is refused as a duplicate.
            if (person.value(QStringLiteral("name")).toString().compare(name, Qt::CaseInsensitive) == 0) {
                prompts::warning(this, QStringLiteral("Duplicate"),
                                 QStringLiteral("A profile named '%1' already exists.").arg(name));
                return;
            }
        }
        db::add_person(name);
    } catch (const std::exception& error) {
        prompts::critical(this, QStringLiteral("Error"),
                          QStringLiteral("Could not add profile:\n\n") + QString::fromUtf8(error.what()));
        return;
    }
    m_new_profile->clear();
    rebuild_profiles();
}

// The id decides what is deleted; the name only fills the question. Nothing happens before the
// user agrees, and after a failed delete the rows stay as they are.
void SettingsAboutWidget::remove_profile(qint64 person_id, const QString& name) {
    if (!prompts::question(this, QStringLiteral("Remove profile?"),
                           QStringLiteral("Remove '%1'? Their dose history and schedules will also be removed. This "
                                          "cannot be undone.")
                               .arg(name)))
        return;
    try {
        db::delete_person(person_id);
    } catch (const std::exception& error) {
        prompts::critical(this, QStringLiteral("Error"),
                          QStringLiteral("Could not remove profile:\n\n") + QString::fromUtf8(error.what()));
        return;
    }
    // Deferred: the row whose button asked the question is among those rebuilt.
    QMetaObject::invokeMethod(
        this, [this] { rebuild_profiles(); }, Qt::QueuedConnection);
}

// ---- Storage and backup -------------------------------------------------------

void SettingsAboutWidget::open_folder(const QString& folder) {
    // The backup folder may not exist before the first copy is written. mkpath creates the missing
    // parents too and leaves an existing folder alone.
    QDir().mkpath(folder);
    if (!prompts::open_url(QUrl::fromLocalFile(folder)))
        prompts::warning(this, QStringLiteral("Could not open the folder"),
                         QStringLiteral("The folder is:\n\n") + QDir::toNativeSeparators(folder));
}

void SettingsAboutWidget::open_database_folder() {
    open_folder(QFileInfo(m_db_path).absolutePath());
}

void SettingsAboutWidget::open_backup_folder() {
    open_folder(m_backup_folder);
}

// Answers whether there is a file to copy and has already told the user when there is not, so
// callers just return. Both manual backups ask it first; restoring does not, as it reads another
// file.
bool SettingsAboutWidget::database_exists_or_warn() {
    if (QFileInfo::exists(m_db_path))
        return true;
    prompts::warning(this, QStringLiteral("Backup"), QStringLiteral("The database file could not be found yet."));
    return false;
}

// Shared end of both manual backups, which differ only in the destination and the wording of a
// failure. The destination is copied into the job, so the job does not depend on the caller's
// string.
void SettingsAboutWidget::save_backup_to(const QString& destination, const QString& failure_text) {
    const StoreJobResult result =
        run_store_job(this, QStringLiteral("Backup"), QStringLiteral("Writing the backup…"), true,
                      [destination](const db::CopyProgress& progress) { db::write_backup(destination, progress); });
    // The user stopped it and nothing was written: nothing more to say.
    if (result.cancelled())
        return;
    // Cancelling was sorted out above, so what gets here as failed is a real error with a text to
    // show.
    if (result.failed()) {
        prompts::critical(this, QStringLiteral("Backup Failed"), failure_text + QStringLiteral("\n\n") + result.error);
        return;
    }
    prompts::information(this, QStringLiteral("Backup Complete"),
                         QStringLiteral("Backup saved to:\n\n") + QDir::toNativeSeparators(destination));
}

// Writes to the backup folder without asking, under a name made from the current time.
void SettingsAboutWidget::backup_now() {
    if (!database_exists_or_warn())
        return;
    save_backup_to(QDir(m_backup_folder).filePath(db::backup_file_name(tvx::now())),
                   QStringLiteral("Could not create backup:"));
}

void SettingsAboutWidget::save_backup_as() {
    if (!database_exists_or_warn())
        return;
    const QString path = prompts::save_file_name(this, QStringLiteral("Save Database Backup As"),
                                                 QDir::home().filePath(db::backup_file_name(tvx::now())),
                                                 QStringLiteral("SQLite Database (*.db);;All Files (*)"));
    if (path.isEmpty())
        return;
    // The path comes from the user's own choice, so it need not lie in the backup folder that the
    // card shows.
    save_backup_to(path, QStringLiteral("Could not save backup:"));
}

// Goes through fixed steps: choose a file, check it, ask, restore, then show the new data. The
// check comes before the question, so the user is not asked to replace everything with a file that
// cannot be used, and nothing is changed until the user agrees.
void SettingsAboutWidget::restore_from_backup() {
    const QString path = prompts::open_file_name(this, QStringLiteral("Restore from Backup"), m_backup_folder,
                                                 QStringLiteral("SQLite Database (*.db);;All Files (*)"));
    if (path.isEmpty())
        return;
    // A large file takes a while to check: behind the progress window too.
    const StoreJobResult checked =
        run_store_job(this, QStringLiteral("Restore"), QStringLiteral("Checking the backup…"), false,
                      [path](const db::CopyProgress&) { db::check_backup_file(path); });
    // Anything short of done ends here, so a check that did not run to its end is never taken for
    // a pass.
    if (!checked.done()) {
        prompts::warning(this, QStringLiteral("Restore"), checked.error);
        return;
    }
    if (!prompts::question(this, QStringLiteral("Restore from Backup?"),
                           QStringLiteral("Replace all current data with this backup? A backup of the current data "
                                          "is made first.")))
        return;
    // The current data is copied here by the restore job. The time keeps one safety copy apart
    // from the next: a restore at 14:05:09 gives a name ending in _140509_before_restore.db.
    const QString safety = QDir(m_backup_folder)
                               .filePath(QStringLiteral("tressvane_backup_%1_before_restore.db")
                                             .arg(tvx::now().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    const StoreJobResult restored =
        run_store_job(this, QStringLiteral("Restore"), QStringLiteral("Restoring the backup…"), false,
                      [path, safety](const db::CopyProgress& progress) { db::restore_backup(path, safety, progress); });
    if (!restored.done()) {
        prompts::critical(this, QStringLiteral("Restore Failed"),
                          QStringLiteral("Could not restore the backup:\n\n") + restored.error +
                              QStringLiteral("\n\nYour current data was not changed."));
        return;
    }
    // All that this screen took from the old database is read again: size, profiles, reminders and
    // backup settings. A card with new stored data needs its fill call added here, or it goes on
    // showing values from before the restore.
    m_size->setText(database_size_text(m_db_path));
    rebuild_profiles();
    show_reminder_settings();
    show_auto_backup_settings();
    show_auto_backup_status();
    prompts::information(this, QStringLiteral("Restore Complete"),
                         QStringLiteral("The backup was restored. A copy of the data it replaced is at:\n\n") +
                             QDir::toNativeSeparators(safety));
    // Sent last, when the new data is in place and this screen already shows it, so that others
    // can read again.
    Q_EMIT database_replaced();
}

void SettingsAboutWidget::preview_welcome_screen() {
    // Lives on the stack, since exec returns only once the screen is closed. Its result is not
    // used, so looking at the preview stores nothing here.
    WelcomeScreen welcome(this);
    welcome.exec();
}

} // namespace ui
