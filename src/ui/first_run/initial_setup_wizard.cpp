/*
 * Walks the user through four stacked pages and writes the outcome to the database at the end. The
 * constructor builds the pages once and opens the first; after that go_next and go_back pick an
 * index and show_page switches to it and adjusts the buttons. Until the end the entries live only
 * in the widgets, names in the list and storage choices in the checkboxes, so moving between pages
 * loses nothing. Next on the last page runs finish, which saves and then accepts the dialog.
 */
#include "ui/first_run/initial_setup_wizard.h"

#include "database/database.h"
#include "styles.h"
#include "ui/common/framed_layout.h"
#include "ui/common/prompts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

// The # selectors match object names, so PanelCard and ProfileList must stay equal to the names
// set on the widgets below, or their rules silently stop applying.
const QString SETUP_STYLE = themed(R"(
QDialog {
    background-color: {background};
}
QFrame#PanelCard QLabel, QFrame#PanelCard QCheckBox {
    background-color: transparent;
}
QLabel#MutedText {
    font-size: 13px;
}
QListWidget#ProfileList {
    background-color: {field};
    color: {bright};
    border: 1px solid {border};
    border-radius: 12px;
    padding: 6px;
}
QListWidget#ProfileList::item {
    padding: 6px;
    border-radius: 8px;
}
QListWidget#ProfileList::item:selected {
    background-color: {accent_selected};
    color: {accent};
}
QPushButton:disabled {
    color: {disabled_first_run};
    border: 1px solid {border};
}
)");

struct PageText {
    QString title;
    QString subtitle;
};

// The position here is the page's index in the stack: the constructor takes entries 0 to 3 in this
// order, so a page moved here must be moved there too.
const QList<PageText> PAGES = {
    {QStringLiteral("🧬 Welcome to Tressvane"),
     QStringLiteral("Your multi user platform for research inventory, schedules, history, and records. This quick "
                    "setup creates the first profile so the dashboard is ready to use.")},
    {QStringLiteral("👥 Create Profiles"),
     QStringLiteral("Add yourself first, then everyone else whose doses you want to track: family members, "
                    "housemates or research profiles. Each profile gets its own schedules and history.")},
    {QStringLiteral("📦 Storage Areas"),
     QStringLiteral("Tressvane is ready with the standard storage areas. Leave these selected unless you want to hide "
                    "one later.")},
    {QStringLiteral("✨ You're Ready"),
     QStringLiteral("Setup will save your profiles and open the dashboard. You can manage inventory, schedules, "
                    "history, and settings from the main tabs.")},
};

// Has to match the place of the profiles page in the stack, since go_next checks the list on this
// page and show_page puts the focus in its name field.
constexpr int PROFILES_PAGE = 1;

// A page: one card with its title and subtitle; the content goes into the returned layout.
QVBoxLayout* make_page(QStackedWidget* pages, const PageText& text) {
    auto* page = new QWidget(pages);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame(page);
    QVBoxLayout* layout =
        titled_frame(card, QStringLiteral("PanelCard"), text.title, text.subtitle, QMargins(26, 22, 26, 22), 12);
    outer->addWidget(card);
    // The stack numbers pages in the order they are added, so the order of the make_page calls
    // fixes the indices.
    pages->addWidget(page);
    return layout;
}

// Buttons here never answer Enter: Enter in the name field adds a profile,
// and must not also press "Next".
QPushButton* make_button(const QString& text, const QString& object_name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    // Inside a QDialog a push button is auto-default unless told otherwise, and the dialog would
    // click it when Enter is pressed in a field.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// Checkbox i stands for entry i, and finish stores these exact strings joined by commas, so an
// entry must not contain a comma and a rename changes what is stored.
const QStringList InitialSetupWizard::STORAGE_AREAS = {
    QStringLiteral("Freezer"),
    QStringLiteral("Fridge"),
    QStringLiteral("Room Temperature"),
    QStringLiteral("Supplies"),
};

InitialSetupWizard::InitialSetupWizard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InitialSetupWizard"));
    setWindowTitle(QStringLiteral("Welcome to Tressvane"));
    setModal(true);
    setMinimumSize(720, 520);
    setStyleSheet(SETUP_STYLE);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 18);
    layout->setSpacing(14);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("SetupPages"));

    // Page 0: welcome.
    QVBoxLayout* welcome = make_page(m_pages, PAGES.at(0));
    welcome->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("Click Next to create your first tracked profile."));
    hint->setObjectName(QStringLiteral("CardTitle"));
    hint->setAlignment(Qt::AlignCenter);
    welcome->addWidget(hint);

    // Page 1: profiles.
    QVBoxLayout* profiles = make_page(m_pages, PAGES.at(PROFILES_PAGE));
    auto* entry = new QHBoxLayout;
    // Created without a parent: once its row is added to the page's layout, Qt makes the page its
    // parent, and the page then deletes it.
    m_name_edit = new QLineEdit;
    m_name_edit->setObjectName(QStringLiteral("ProfileNameEdit"));
    m_name_edit->setPlaceholderText(QStringLiteral("Profile name, example: Miravel"));
    auto* add = make_button(QStringLiteral("+ Add Profile"), QStringLiteral("AddProfileButton"), this);
    entry->addWidget(m_name_edit, 1);
    entry->addWidget(add);
    profiles->addLayout(entry);
    m_profile_list = new QListWidget;
    m_profile_list->setObjectName(QStringLiteral("ProfileList"));
    m_profile_list->setMinimumHeight(150);
    profiles->addWidget(m_profile_list, 1);
    auto* remove_row = new QHBoxLayout;
    remove_row->addStretch(1);
    auto* remove = make_button(QStringLiteral("Remove Selected"), QStringLiteral("RemoveProfileButton"), this);
    remove_row->addWidget(remove);
    profiles->addLayout(remove_row);
    connect(add, &QPushButton::clicked, this, &InitialSetupWizard::add_profile);
    connect(m_name_edit, &QLineEdit::returnPressed, this, &InitialSetupWizard::add_profile);
    connect(remove, &QPushButton::clicked, this, &InitialSetupWizard::remove_selected);

    // Page 2: storage areas.
    QVBoxLayout* storage = make_page(m_pages, PAGES.at(2));
    for (const QString& area : STORAGE_AREAS) {
        auto* check = new QCheckBox(area);
        // Works on a copy because remove() edits the string in place; "Room Temperature" gives the
        // object name "StorageRoomTemperature".
        check->setObjectName(QStringLiteral("Storage") + QString(area).remove(QLatin1Char(' ')));
        check->setChecked(true);
        storage->addWidget(check);
        m_storage_checks.append(check);
    }
    storage->addStretch(1);

    // Page 3: ready.
    QVBoxLayout* ready = make_page(m_pages, PAGES.at(3));
    ready->addStretch(1);

    layout->addWidget(m_pages, 1);

    auto* nav = new QHBoxLayout;
    nav->addStretch(1);
    m_back = make_button(QStringLiteral("Back"), QStringLiteral("BackButton"), this);
    m_next = make_button(QStringLiteral("Next"), QStringLiteral("PrimaryButton"), this);
    nav->addWidget(m_back);
    nav->addWidget(m_next);
    layout->addLayout(nav);
    connect(m_back, &QPushButton::clicked, this, &InitialSetupWizard::go_back);
    connect(m_next, &QPushButton::clicked, this, &InitialSetupWizard::go_next);

    // Comes last because show_page uses the stack, both navigation buttons and the name field.
    show_page(0);
}

QStringList InitialSetupWizard::profile_names() const {
    QStringList names;
    for (int i = 0; i < m_profile_list->count(); ++i)
        names.append(m_profile_list->item(i)->text());
    return names;
}

int InitialSetupWizard::current_page() const {
    return m_pages->currentIndex();
}

// Serves the button, Enter and go_next alike. Blank input changes nothing, and a name already
// listed in any letter case is dropped: with "Miravel" in the list, typing " miravel " just clears
// the field.
void InitialSetupWizard::add_profile() {
    const QString name = m_name_edit->text().trimmed();
    if (name.isEmpty())
        return;
    for (const QString& listed : profile_names()) {
        if (listed.compare(name, Qt::CaseInsensitive) == 0) {
            m_name_edit->clear();
            return;
        }
    }
    m_profile_list->addItem(name);
    m_name_edit->clear();
}

// takeItem detaches the row and passes its ownership to the caller, so it has to be deleted here;
// currentRow is -1 when no row is current.
void InitialSetupWizard::remove_selected() {
    const int row = m_profile_list->currentRow();
    if (row >= 0)
        delete m_profile_list->takeItem(row);
}

void InitialSetupWizard::go_back() {
    if (current_page() > 0)
        show_page(current_page() - 1);
}

void InitialSetupWizard::go_next() {
    const int page = current_page();
    if (page == PROFILES_PAGE) {
        // A name typed but not yet added is taken now, so typing one and pressing Next is enough;
        // the count is checked afterwards for that reason.
        add_profile();
        if (m_profile_list->count() == 0) {
            prompts::warning(this, QStringLiteral("Setup"),
                             QStringLiteral("Please add at least one profile before continuing."));
            return;
        }
    }
    if (page == m_pages->count() - 1) {
        finish();
        return;
    }
    show_page(page + 1);
}

// Does not check the range itself: go_back and go_next keep the index between 0 and the last page.
// With four pages, index 3 turns Next into Finish.
void InitialSetupWizard::show_page(int index) {
    m_pages->setCurrentIndex(index);
    m_back->setEnabled(index > 0);
    m_next->setText(index == m_pages->count() - 1 ? QStringLiteral("Finish") : QStringLiteral("Next"));
    if (index == PROFILES_PAGE)
        m_name_edit->setFocus();
}

void InitialSetupWizard::finish() {
    QStringList areas;
    // The setting keeps the order of STORAGE_AREAS: with only Freezer and Supplies ticked it
    // becomes "Freezer,Supplies", and with nothing ticked it is an empty string.
    for (int i = 0; i < m_storage_checks.size(); ++i) {
        if (m_storage_checks.at(i)->isChecked())
            areas.append(STORAGE_AREAS.at(i));
    }
    try {
        // In list order, so the first name listed gets the lowest id.
        for (const QString& name : profile_names())
            db::add_person(name);
        db::set_app_setting(QStringLiteral("enabled_storage_areas"), areas.join(QLatin1Char(',')));
        // Written after everything else, so an exception from a profile or from the areas leaves
        // this flag untouched and the dialog open.
        db::set_app_setting(QStringLiteral("setup_complete"), QStringLiteral("1"));
    } catch (const std::exception& error) {
        prompts::critical(this, QStringLiteral("Setup Error"),
                          QStringLiteral("Setup could not be saved:\n\n") + QString::fromUtf8(error.what()));
        return;
    }
    accept();
}

} // namespace ui
