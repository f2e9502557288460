#pragma once

#include <QString>

// The application-wide style sheet, installed on the application object at start.
extern const QString NEON_THEME;
