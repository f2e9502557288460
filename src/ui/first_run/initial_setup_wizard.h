#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace ui {

// The first-run setup: the first profiles and the storage areas. Nothing is
// stored until "Finish"; the dialog is accepted only once all of it is stored.
class InitialSetupWizard : public QDialog {
    Q_OBJECT
public:
    static const QStringList STORAGE_AREAS;

    explicit InitialSetupWizard(QWidget* parent = nullptr);

    QStringList profile_names() const;
    int current_page() const;
    QLineEdit* name_edit() const { return m_name_edit; }
    QListWidget* profile_list() const { return m_profile_list; }
    QPushButton* back_button() const { return m_back; }
    QPushButton* next_button() const { return m_next; }
    const QList<QCheckBox*>& storage_checks() const { return m_storage_checks; }

public Q_SLOTS:
    void add_profile();
    void remove_selected();
    void go_back();
    void go_next();

private:
    void show_page(int index);
    void finish();

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name_edit = nullptr;
    QListWidget* m_profile_list = nullptr;
    QList<QCheckBox*> m_storage_checks;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
};

} // namespace ui
