#pragma once

#include <QString>

// The application-wide style sheet, installed on the application object at start.
extern const QString NEON_THEME;

// Dark scroll bars for every screen and dialog, installed after NEON_THEME.
extern const QString SCROLL_BAR_STYLE;

// Combo-box pop-ups and drop-down buttons in the theme, installed last.
extern const QString COMBO_POPUP_STYLE;

// What the application object gets at start: the theme, the scroll bars, the pop-ups.
QString application_style_sheet();
