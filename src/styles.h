#pragma once

#include <QString>

// The application-wide style sheet, installed on the application object at start.
extern const QString NEON_THEME;

// Dark scroll bars for every screen and dialog, installed after NEON_THEME.
extern const QString SCROLL_BAR_STYLE;

// What the application object gets at start: the theme and the scroll bars.
QString application_style_sheet();
