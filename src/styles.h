#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <string_view>

// The one palette of the program. Every colour a screen, a style sheet or a
// painted widget shows is an entry here, so a colour is changed in one place
// and the screens cannot drift apart.
//
// - Style sheets write a colour as {name} and pass the sheet once through
//   themed(), when the constant is built (never per refresh):
//       const QString STYLE = themed(R"(QLabel#Title { color: {accent}; })");
//   themed() throws on a name that is not in the palette, so a typo stops the
//   program at start instead of showing the default colour.
// - Code that paints keeps a QColor: palette::ACCENT.color() is constexpr, no
//   string is built or parsed in paintEvent.
// - Code that needs a colour's text (a status colour handed to a style sheet)
//   asks css(): "#rrggbb", or "rgba(r, g, b, a)" for a translucent entry.
// Nearly equal entries are distinct on purpose: each keeps the exact value its
// screen has always shown. tests/ui/test_theme.cpp fails when a colour
// literal appears anywhere in src/ outside this table.
namespace palette {

struct Colour {
    std::string_view name; // the {name} style sheets write
    std::uint32_t rgb;     // 0xrrggbb
    int alpha = 255;

    constexpr QColor color() const {
        return QColor(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff), alpha);
    }
    QString css() const;
};

// clang-format off
inline constexpr Colour ALL[] = {
    // The theme: window, text, cards, controls.
    {"background",        0x05060a}, // window and dialog ground; dark text on bright buttons
    {"black",             0x000000}, // text on the welcome screen's start button
    {"text",              0xf5f7ff},
    {"text_soft",         0xf2f2f2}, // text of screen-local controls, pop-ups and charts
    {"bright",            0xffffff}, // titles and button labels
    {"muted",             0xaeb6d9}, // subtitles and secondary text
    {"muted_dim",         0x8a93b8}, // library categories and counts
    {"muted_blue",        0xb8c7ff}, // Home section heads, chart axes
    {"note",              0x8890b0}, // notes and greyed card lines
    {"faint",             0x555555}, // the smallest archived-card lines
    {"empty_text",        0x687095}, // "nothing here" lines on Home
    {"card",              0x0e1020},
    {"panel",             0x101326}, // summary cards, dose cards, the workspace header
    {"dialog",            0x0b0d1a}, // dialog ground, table ground
    {"sunken",            0x0a0c18}, // disabled library cards, calculator wells
    {"raised",            0x12162b}, // buttons, hovered cards, chips
    {"control",           0x171b33}, // screen buttons, table headers
    {"button_hover",      0x161b35},
    {"field",             0x0b0d18}, // line edits, check boxes, scroll-bar track
    {"input",             0x111426}, // dialog fields, the syringe barrel
    {"selection",         0x1d2444}, // selected items, hovered screen buttons, drawn liquid
    {"border",            0x23284a},
    {"border_raised",     0x30385f}, // screen controls, pop-up frames, dose cards
    {"button_border",     0x2d3565}, // buttons, chips, the scroll-bar handle
    {"divider",           0x3a426d}, // section underlines, pop-up separators
    {"rule",              0x1e2240}, // thin rules, archived-card borders

    // Accent cyan.
    {"accent",            0x00eaff},
    {"accent_hover",      0x5cf3ff},
    {"accent_wash",       0x00eaff, 20}, // the translucent chip behind a cyan label
    {"accent_tint",       0x0b2a30}, // cyan outline buttons
    {"accent_tint_hover", 0x0f3a42},
    {"accent_selected",   0x12303a}, // selected profile row
    {"accent_disabled",   0x1b3a44},
    {"accent_disabled_text", 0x5d7480},
    {"benefit_disabled",  0x4f8f9c},
    {"agree",             0x0b3b45}, // the disclaimer's agree button
    {"agree_hover",       0x0f4f5c},
    {"agree_disabled",    0x151826},
    {"edit_button",       0x172b33},
    {"rotation_text",     0x8edfe8},

    // Primary magenta.
    {"primary",           0xff3df2},
    {"primary_hover",     0xff73f7},

    // Success green and taken doses.
    {"success",           0x39ff88},
    {"success_hover",     0x6bffa8},
    {"success_tint",      0x0f2a1b},
    {"success_tint_hover", 0x143a25},
    {"taken",             0x22d38f}, // taken doses, progress, the weight line
    {"taken_text",        0x5df0b8},
    {"taken_card",        0x0f1e1a},
    {"day_checked",       0x123327},

    // Warning amber, alerts, orange notes.
    {"warning",           0xffd166},
    {"warning_panel",     0x2a1e06},
    {"alert",             0xff9900},
    {"alert_panel",       0x1a1000},
    {"alert_text",        0xffcc66},
    {"site_unset",        0xffb86c},
    {"backup_failure",    0xffb86b},
    {"skip_button",       0x332b12},
    {"skip_border",       0xd3b122},
    {"undo",              0xff9966},
    {"undo_hover",        0x2a1510},

    // Danger red.
    {"danger",            0xff6b6b},
    {"danger_border",     0xff4d6d},
    {"danger_button",     0x3a0d16},
    {"danger_hover",      0x571423},
    {"delete_button",     0x331212},
    {"delete_border",     0xd35b5b},
    {"remove",            0xff5c7a},
    {"remove_button",     0x2a0b12},
    {"remove_hover",      0x3a0f19},

    // Washout periods.
    {"washout",           0xc99cff},
    {"washout_border",    0x7a5fc9},
    {"washout_card",      0x17102a},

    // Disabled text, as each screen has always greyed it.
    {"disabled",          0x6b7399},
    {"disabled_fridge",   0x6b7299},
    {"disabled_schedule_field", 0x6d7393},
    {"disabled_schedule_button", 0x5c617d},
    {"disabled_first_run", 0x5c627f},
    {"disabled_freezer_button", 0x5d6488},

    // Screen-specific grounds and texts.
    {"fridge_bar",        0x080a16},
    {"archived_card",     0x0d0f1e},
    {"archived_hover",    0x10132a},
    {"archived_hover_border", 0x5a6090},
    {"goal_text",         0x9fc6ff},
    {"watch_note",        0xe6e9ff},
    {"read_only_text",    0xcfe7ff},
    {"syringe_tick",      0x5a6390},
    {"syringe_tick_text", 0x8a93c0},
    {"wizard_background", 0x070914},
    {"wizard_page_text",  0xd6dcf5},
    {"wizard_success",    0x0d2a1a},
    {"wizard_info",       0x101a33},
    {"wizard_info_text",  0xbfe4ff},
    {"wizard_info_border", 0x4a5a7a},
    {"wizard_box",        0x0d1126},
    {"wizard_box_text",   0xe6ecff},
    {"wizard_box_border", 0x2a3358},

    // The splash screen, drawn over its picture.
    {"splash",            0x050711},
    {"splash_message_text", 0xffffff, 210},
    {"splash_message_ground", 0x050711, 135},
    {"splash_message_border", 0x4fd1ff, 95},
    {"splash_badge_text", 0xffffff, 205},
    {"splash_badge_ground", 0x050711, 145},
    {"splash_badge_border", 0xff4fd1, 85},
};
// clang-format on

// The entry of that name; a name missing from ALL does not compile.
consteval Colour named(std::string_view name) {
    for (const Colour& colour : ALL)
        if (colour.name == name)
            return colour;
    throw "no such palette colour";
}

// The entries code uses directly (paint code, status colours).
inline constexpr Colour BACKGROUND = named("background");
inline constexpr Colour TEXT_SOFT = named("text_soft");
inline constexpr Colour MUTED = named("muted");
inline constexpr Colour MUTED_BLUE = named("muted_blue");
inline constexpr Colour CARD = named("card");
inline constexpr Colour DIALOG = named("dialog");
inline constexpr Colour INPUT = named("input");
inline constexpr Colour SELECTION = named("selection");
inline constexpr Colour BORDER = named("border");
inline constexpr Colour BORDER_RAISED = named("border_raised");
inline constexpr Colour DIVIDER = named("divider");
inline constexpr Colour ACCENT = named("accent");
inline constexpr Colour TAKEN = named("taken");
inline constexpr Colour WARNING = named("warning");
inline constexpr Colour DANGER = named("danger");
inline constexpr Colour SYRINGE_TICK = named("syringe_tick");
inline constexpr Colour SYRINGE_TICK_TEXT = named("syringe_tick_text");

} // namespace palette

// The style sheet with every {name} replaced by that palette colour's css().
// Throws std::invalid_argument on a name the palette does not have.
QString themed(QAnyStringView sheet);

// The application-wide style sheet, installed on the application object at start.
// The tick of a ticked check box and the arrows of spin boxes and drop-downs are
// the pictures :/theme/<name>.png, drawn from this palette at build time
// (tools/draw_theme_marks.cpp).
extern const QString NEON_THEME;

// Dark scroll bars for every screen and dialog, installed after NEON_THEME.
extern const QString SCROLL_BAR_STYLE;

// Combo-box pop-ups and drop-down buttons in the theme, installed last.
extern const QString COMBO_POPUP_STYLE;

// What the application object gets at start: the theme, the scroll bars, the pop-ups.
QString application_style_sheet();
