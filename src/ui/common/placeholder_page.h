#pragma once

#include <QString>
#include <QWidget>

namespace ui {

// Stands in a tab for a screen that is not part of this build yet: it shows
// the screen's title and nothing else. It has no refresh, so the main window
// leaves it alone.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

} // namespace ui
