#pragma once

#include "database/connection.h"

#include <QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {

// The frame every archive card shares (object name ArchivedCard): it holds its
// row and ends with the Restore / Delete buttons.
class ArchiveCardBase : public QFrame {
    Q_OBJECT
public:
    const db::Record& row() const { return m_row; }
    QPushButton* restore_button() const { return m_restore; }
    QPushButton* delete_button() const { return m_delete; }

Q_SIGNALS:
    void restore_requested(const db::Record& row);
    void delete_requested(const db::Record& row);

protected:
    ArchiveCardBase(const db::Record& row, int minimum_height, QWidget* parent);
    QVBoxLayout* lines() const { return m_lines; }
    QLabel* add_line(const QString& text, const QString& object_name);
    // Titles and amounts of archived things are grey.
    QLabel* add_grey_line(const QString& text, const QString& object_name);
    void add_notes();
    // The button row: Restore on the left (when asked for), Delete on the right.
    void add_buttons(bool with_restore);

private:
    db::Record m_row;
    QVBoxLayout* m_lines = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_delete = nullptr;
};

// An archived fridge vial, reconstituted (mg) or an inventory item (ml).
class ArchivedCard : public ArchiveCardBase {
    Q_OBJECT
public:
    explicit ArchivedCard(const db::Record& vial, QWidget* parent = nullptr);
};

class ArchivedInjectableCard : public ArchiveCardBase {
    Q_OBJECT
public:
    explicit ArchivedInjectableCard(const db::Record& injectable, QWidget* parent = nullptr);
};

// A room-temperature item whose last bottle was finished.
class ArchivedRoomTempCard : public ArchiveCardBase {
    Q_OBJECT
public:
    explicit ArchivedRoomTempCard(const db::Record& item, QWidget* parent = nullptr);
};

// The record of one finished room-temperature bottle; it can only be deleted.
class CompletionCard : public ArchiveCardBase {
    Q_OBJECT
public:
    explicit CompletionCard(const db::Record& log, QWidget* parent = nullptr);
};

} // namespace ui
