/*
 * Builds a modal-style disclaimer dialog in one of two forms, chosen by the constructor's flag.
 * When acceptance is required, a check box row is made for each acknowledgement and the agree
 * button stays disabled until all are ticked; otherwise a single Close button ends the dialog.
 * Clicks on a row's text arrive through the event filter, which toggles the row's check box, and
 * every toggle, from the text or the box, leads to the same recheck of the agree button.
 */
#include "ui/first_run/disclaimer_dialog.h"

#include "styles.h"
#include "ui/common/framed_layout.h"
#include "ui/first_run/first_run_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

// The # selectors match object names set in the constructor, so a name changed in one place must
// be changed in the other or the rule silently stops applying.
const QString DIALOG_STYLE = themed(R"(
QDialog {
    background-color: {background};
}
QLabel#DisclaimerTitle {
    color: {accent};
    font-size: 24px;
    font-weight: 900;
}
QLabel#DisclaimerIntro {
    color: {muted};
    font-size: 14px;
}
QScrollArea#DisclaimerScroll, QWidget#DisclaimerScrollContent {
    background-color: transparent;
    border: none;
}
QFrame#DisclaimerCard {
    background-color: {card};
    border: 1px solid {border};
    border-radius: 16px;
}
QFrame#DisclaimerCard QLabel, QFrame#DisclaimerCard QCheckBox {
    background-color: transparent;
}
QLabel#DisclaimerBody {
    color: {text};
    font-size: 14px;
}
QLabel#AcknowledgementText {
    color: {text};
    font-size: 14px;
    font-weight: bold;
}
QCheckBox::indicator {
    width: 18px;
    height: 18px;
}
QPushButton#AgreeButton {
    background-color: {agree};
    color: {accent};
    border: 1px solid {accent};
}
QPushButton#AgreeButton:hover {
    background-color: {agree_hover};
}
QPushButton#AgreeButton:disabled {
    background-color: {agree_disabled};
    color: {disabled_first_run};
    border: 1px solid {button_border};
}
)");

} // namespace

const QString DISCLAIMER_BODY = QStringLiteral(
    "Tressvane is intended solely as an organizational and informational tool.\n\n"
    "While every effort has been made to provide accurate calculations, scheduling assistance, inventory tracking, "
    "and record keeping, errors can occur.\n\n"
    "You are solely responsible for independently verifying all information displayed by the application, "
    "including but not limited to dosages, calculations, reconstitution information, injection schedules, washout "
    "periods, inventory quantities, reminders, and injection sites.\n\n"
    "This software is not a medical device and does not provide medical advice. It is not intended to diagnose, "
    "treat, cure, or prevent any disease, and it should not replace professional medical advice, clinical "
    "judgment, product labeling, or consultation with a qualified healthcare professional.\n\n"
    "By using Tressvane, you acknowledge that you are responsible for verifying all information and for all "
    "decisions made using information displayed by the application.");

// One check box is made per entry, and the position gives its object name: the first becomes
// Acknowledgement0, the fourth Acknowledgement3. Reordering entries therefore moves the names to
// other texts, and an added entry becomes one more box to tick before agreeing.
const QStringList DISCLAIMER_ACKNOWLEDGEMENTS = {
    QStringLiteral("I understand that all calculations, schedules, dosages, and reminders should be independently "
                   "verified."),
    QStringLiteral("I understand that I am responsible for verifying information before relying on or using it."),
    QStringLiteral("I understand that this software is an organizational and record-keeping tool only and does not "
                   "provide medical advice."),
    QStringLiteral("I have read and accept this disclaimer."),
};

DisclaimerDialog::DisclaimerDialog(QWidget* parent, bool require_acceptance)
    : QDialog(parent), m_require_acceptance(require_acceptance) {
    QVBoxLayout* layout =
        start_first_run_dialog(this, QStringLiteral("DisclaimerDialog"), QStringLiteral("Tressvane Disclaimer"),
                               QSize(700, 610), QSize(760, 680), DIALOG_STYLE, 12);

    auto* title = new QLabel(QStringLiteral("Important Disclaimer"), this);
    title->setObjectName(QStringLiteral("DisclaimerTitle"));
    layout->addWidget(title);

    auto* intro =
        new QLabel(require_acceptance ? QStringLiteral("Please read this information carefully before using Tressvane.")
                                      : QStringLiteral("Tressvane is an organizational and record-keeping tool."),
                   this);
    intro->setObjectName(QStringLiteral("DisclaimerIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("DisclaimerScroll"));
    // The content follows the viewport's width, so the word-wrapped labels break to fit it and
    // only vertical scrolling is needed. Without this, the content would keep its own size while
    // the horizontal bar is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("DisclaimerScrollContent"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);

    auto* card = new QFrame(content);
    QVBoxLayout* card_layout = framed_layout(card, QStringLiteral("DisclaimerCard"), QMargins(20, 18, 20, 18), 14);

    auto* body = new QLabel(DISCLAIMER_BODY, card);
    body->setObjectName(QStringLiteral("DisclaimerBody"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card_layout->addWidget(body);

    if (require_acceptance) {
        for (int i = 0; i < DISCLAIMER_ACKNOWLEDGEMENTS.size(); ++i) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            auto* check = new QCheckBox(card);
            check->setObjectName(QStringLiteral("Acknowledgement%1").arg(i));
            auto* text = new QLabel(DISCLAIMER_ACKNOWLEDGEMENTS.at(i), card);
            text->setObjectName(QStringLiteral("AcknowledgementText"));
            text->setWordWrap(true);
            text->setCursor(Qt::PointingHandCursor);
            // The text is part of the check box's target: pressing it toggles the box.
            text->setBuddy(check);
            // A plain QLabel does nothing with clicks, so the dialog watches its events;
            // eventFilter() then finds the box to toggle through the buddy set above.
            text->installEventFilter(this);
            // Aligned to the top, the box stays beside the first line when the text wraps onto
            // several.
            row->addWidget(check, 0, Qt::AlignTop);
            row->addWidget(text, 1);
            card_layout->addLayout(row);
            connect(check, &QCheckBox::toggled, this, &DisclaimerDialog::_update_continue_button);
            m_checks.append(check);
        }
    }
    // Spare height goes below the last row instead of spreading the rows apart.
    card_layout->addStretch(1);
    content_layout->addWidget(card);
    scroll->setWidget(content);
    // The scroll area takes the extra height, and the buttons added later sit outside it, so they
    // stay visible however long the text is.
    layout->addWidget(scroll, 1);

    if (require_acceptance) {
        auto* buttons = new QDialogButtonBox(this);
        // Named before they join the box, which polishes them at once.
        auto* exit_button = new QPushButton(QStringLiteral("Exit"), buttons);
        exit_button->setObjectName(QStringLiteral("ExitButton"));
        // An auto-default button reacts to Enter when it has focus. With that off, Enter goes to
        // the dialog's default button, the agree button, and does nothing while that one is
        // disabled.
        exit_button->setAutoDefault(false);
        buttons->addButton(exit_button, QDialogButtonBox::RejectRole);
        // "&&" shows a plain ampersand instead of marking a shortcut letter.
        m_continue = new QPushButton(QStringLiteral("I Agree && Continue"), buttons);
        m_continue->setObjectName(QStringLiteral("AgreeButton"));
        m_continue->setDefault(true);
        buttons->addButton(m_continue, QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        // No box is ticked yet, so this first call disables the button; later calls come from the
        // toggled signals.
        _update_continue_button();
    } else {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        close->setObjectName(QStringLiteral("CloseButton"));
        close->setDefault(true);
        // Closing here counts as accepted, as there is nothing to refuse in this form.
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        row->addWidget(close);
        layout->addLayout(row);
    }
}

void DisclaimerDialog::_update_continue_button() {
    if (!m_continue)
        return;
    // Starting from false for an empty list keeps the button disabled when there are no boxes,
    // where a plain "all ticked" test would pass. With four boxes, three ticked gives false and
    // the fourth turns it true.
    bool all = !m_checks.isEmpty();
    for (const QCheckBox* check : m_checks)
        all = all && check->isChecked();
    m_continue->setEnabled(all);
}

// Acts on the release, as a button does. Qt delivers the release to the widget where the press
// began, even if the pointer has since left it, so the rectangle test lets the user cancel by
// dragging off the text. Other buttons, and labels without a buddy, go on to QDialog.
bool DisclaimerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (label && label->buddy() && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->pos())) {
            if (auto* check = qobject_cast<QCheckBox*>(label->buddy()))
                check->toggle();
            // The release is consumed here, so the label does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
