/*
 * Builds the first-run welcome dialog from top to bottom: a heading, a scrolling column of feature
 * cards and one button that accepts the dialog. The card texts live in features(), and the
 * constructor walks that list once to make the same kind of card for each entry, so a new
 * highlight needs only a new list entry. Structure and looks are kept apart: widgets carry object
 * names and the style sheet picks them out by name, so a name and its selector must change
 * together. Nothing is remembered after construction; the caller learns the outcome from the
 * dialog's result.
 */
#include "ui/first_run/welcome_screen.h"

#include "peptide_library.h"
#include "styles.h"
#include "ui/first_run/first_run_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

// Names in braces such as {card} are placeholders for themed(), while the braces around each rule
// are ordinary style sheet syntax. The labels inside a card are made transparent so that the
// card's own colour shows behind them, and equal minimum and maximum heights pin the rule to a
// one-pixel line.
const QString WELCOME_STYLE = themed(R"(
QDialog {
    background-color: {background};
}
QLabel#WelcomeTitle {
    color: {success};
    font-size: 22px;
    font-weight: 900;
}
QLabel#WelcomeTagline {
    color: {muted};
    font-size: 14px;
}
QLabel#WelcomeLead {
    color: {text};
    font-size: 14px;
    font-weight: bold;
}
QFrame#WelcomeRule {
    background-color: {border};
    border: none;
    max-height: 1px;
    min-height: 1px;
}
QScrollArea#FeatureScroll, QWidget#FeatureList {
    background-color: transparent;
    border: none;
}
QScrollBar:vertical {
    background-color: {background};
}
QFrame#FeatureCard {
    background-color: {card};
    border: 1px solid {border};
    border-radius: 14px;
}
QFrame#FeatureCard QLabel {
    background-color: transparent;
}
QLabel#FeatureIcon {
    font-size: 28px;
}
QLabel#FeatureTitle {
    color: {bright};
    font-size: 14px;
    font-weight: bold;
}
QLabel#FeatureDescription {
    color: {muted};
    font-size: 12px;
}
QPushButton#StartBtn {
    background-color: {success};
    color: {black};
    border: none;
    border-radius: 14px;
    font-size: 16px;
    font-weight: 900;
    min-height: 52px;
    padding: 0px 16px;
}
QPushButton#StartBtn:hover {
    background-color: {success_hover};
}
)");

} // namespace

// Hands out a reference to one list that lives until the program ends, so callers may hold on to
// it. The library size is written into its text on the first call and stays as it was then, even
// if the library's size changed later.
const QList<Feature>& features() {
    // Built on first use: the library it counts is another file's global.
    static const QList<Feature> list = {
        {QStringLiteral("💉"), QStringLiteral("Track Every Injectable"),
         QStringLiteral(
             "Log doses for peptides, vitamins, and blends. The app tracks what you took, when, and how much is "
             "left in each vial.")},
        {QStringLiteral("👥"), QStringLiteral("Shared Vials for Everyone at Home"),
         QStringLiteral("Track doses for every profile at home drawing from the same vials. Everyone's remaining "
                        "amounts stay in sync automatically.")},
        {QStringLiteral("🧊"), QStringLiteral("Full Inventory Tracking"),
         QStringLiteral("Manage your freezer stock, reconstituted fridge vials, and room-temp injectables. Vials "
                        "auto-archive when empty.")},
        {QStringLiteral("📅"), QStringLiteral("Smart Scheduling"),
         QStringLiteral(
             "Set up dose schedules with titration, rotating injection sites, and multi-time daily dosing. The "
             "Home screen shows exactly what's due today.")},
        {QStringLiteral("🧮"), QStringLiteral("Built-in Calculators"),
         QStringLiteral(
             "Calculate units to draw, reverse-calculate doses from units drawn, estimate days supply, and solve "
             "reconstitution volumes — all offline.")},
        {QStringLiteral("💧"), QStringLiteral("BAC Water Auto-Tracking"),
         QStringLiteral(
             "When you reconstitute a vial, BAC water is automatically deducted from your fridge inventory. No "
             "manual tracking needed.")},
        {QStringLiteral("📚"), QStringLiteral("Injectable Library"),
         QStringLiteral(
             "Browse %1 pre-loaded peptides, blends, vitamins and mixing supplies. Select the ones you use and "
             "they're added to your list instantly — no manual entry required.")
             .arg(tvx::PEPTIDE_LIBRARY.size())},
        {QStringLiteral("📖"), QStringLiteral("Complete Dose History"),
         QStringLiteral(
             "Every dose is saved with date, amount, and injection site. Review your full history side-by-side "
             "for each person.")},
    };
    return list;
}

// CustomizeWindowHint turns off the default title bar controls and WindowTitleHint brings back the
// title alone, which is how the close button disappears.
WelcomeScreen::WelcomeScreen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Everything below is appended to this layout, so the order of the addWidget calls is the
    // order on screen.
    QVBoxLayout* layout =
        start_first_run_dialog(this, QStringLiteral("WelcomeScreen"), QStringLiteral("Welcome to Tressvane"),
                               QSize(500, 600), QSize(580, 720), WELCOME_STYLE, 10);

    auto* title = new QLabel(QStringLiteral("🧬 Tressvane"), this);
    title->setObjectName(QStringLiteral("WelcomeTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* tagline = new QLabel(QStringLiteral("Your personal injectable protocol tracker"), this);
    tagline->setObjectName(QStringLiteral("WelcomeTagline"));
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("WelcomeRule"));
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);

    auto* lead = new QLabel(QStringLiteral("Here's what you can do with Tressvane:"), this);
    lead->setObjectName(QStringLiteral("WelcomeLead"));
    layout->addWidget(lead);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("FeatureScroll"));
    // Lets the list follow the viewport's width, so the descriptions wrap again when the dialog is
    // resized. With the horizontal bar switched off, text wider than the viewport could not be
    // reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("FeatureList"));
    auto* list_layout = new QVBoxLayout(list);
    // The 4 pixels on the right keep the cards clear of the vertical scroll bar.
    list_layout->setContentsMargins(0, 0, 4, 0);
    list_layout->setSpacing(8);
    for (const Feature& feature : features()) {
        auto* card = new QFrame(list);
        card->setObjectName(QStringLiteral("FeatureCard"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 14, 10);
        row->setSpacing(10);
        auto* icon = new QLabel(feature.icon, card);
        icon->setObjectName(QStringLiteral("FeatureIcon"));
        // One width for all icons makes the titles line up from card to card, however wide each
        // emoji is drawn.
        icon->setFixedWidth(42);
        icon->setAlignment(Qt::AlignCenter);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        auto* name = new QLabel(feature.title, card);
        name->setObjectName(QStringLiteral("FeatureTitle"));
        auto* description = new QLabel(feature.description, card);
        description->setObjectName(QStringLiteral("FeatureDescription"));
        description->setWordWrap(true);
        text->addWidget(name);
        text->addWidget(description);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        // With stretch 1 against the icon's 0, the text column takes all the width the icon
        // leaves.
        row->addLayout(text, 1);
        list_layout->addWidget(card);
    }
    // Takes up spare height when the viewport is taller than the cards, which would otherwise be
    // stretched to fill it.
    list_layout->addStretch(1);
    // The layout has to be on the list before this call, or the list would not show. The scroll
    // area owns the list from here on.
    scroll->setWidget(list);
    // The only stretch in the outer layout: extra window height goes to the cards, while the
    // heading and the button keep their size.
    layout->addWidget(scroll, 1);

    auto* start = new QPushButton(QStringLiteral("Get Started →"), this);
    start->setObjectName(QStringLiteral("StartBtn"));
    // Makes Enter press this button.
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(start);
}

} // namespace ui
