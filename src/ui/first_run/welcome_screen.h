#pragma once

#include <QDialog>
#include <QList>
#include <QString>

namespace ui {

struct Feature {
    QString icon;
    QString title;
    QString description;
};

// What the program does, in display order.
const QList<Feature>& features();

// The one-time first-run welcome: the feature highlights and "Get Started →".
// It stores nothing; Escape rejects it (its title bar has no close button).
class WelcomeScreen : public QDialog {
    Q_OBJECT
public:
    explicit WelcomeScreen(QWidget* parent = nullptr);
};

} // namespace ui
