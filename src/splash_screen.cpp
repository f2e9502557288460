/*
 * Builds a fixed-size, frameless startup window from three stacked labels: the artwork or a text
 * fallback, a status message and a badge. The constructor loads the picture, creates the labels,
 * starts a repeating timer and only then lays everything out, because both layout helpers use the
 * labels without checking them. Each timer tick changes the message and lays the labels out again,
 * since the new text may need another width. Fading stops that timer, animates the window's
 * opacity to zero and then hands control to the caller's callback; the window neither closes nor
 * deletes itself.
 */
#include "splash_screen.h"

#include "app_info.h"
#include "styles.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace {

const QString PICTURE_STYLE = themed("QLabel { background-color: {splash}; border-radius: 24px; }");
const QString FALLBACK_STYLE = themed(
    "QLabel { background-color: {splash}; border-radius: 24px; color: {bright}; font-size: 34px; font-weight: 800; }");
const QString MESSAGE_STYLE =
    themed("QLabel { color: {splash_message_text}; background-color: {splash_message_ground};"
           " border: 1px solid {splash_message_border}; border-radius: 14px; padding: 8px 18px;"
           " font-size: 14px; font-weight: 700; letter-spacing: 2px; }");
const QString BADGE_STYLE = themed("QLabel { color: {splash_badge_text}; background-color: {splash_badge_ground};"
                                   " border: 1px solid {splash_badge_border}; border-radius: 10px; padding: 5px 10px;"
                                   " font-size: 11px; font-weight: 700; }");

constexpr int SPLASH_WIDTH = 960;
constexpr int SPLASH_HEIGHT = 600;
// The same radius is written as 24px in the picture and fallback styles. Change them together, or
// the clipped picture and the label's background will have different corners.
constexpr int CORNER_RADIUS = 24;
constexpr int MESSAGE_HEIGHT = 40;
constexpr int MESSAGE_MIN_WIDTH = 380;
// Measured from the window's bottom edge to the label's top: 600 - 62 puts the label at y = 538,
// and its height of 40 leaves 22 pixels below it.
constexpr int MESSAGE_BOTTOM_OFFSET = 62;
constexpr int BADGE_RIGHT = 20;
constexpr int BADGE_TOP = 18;

} // namespace

const QStringList SplashScreen::LOADING_MESSAGES = {
    QStringLiteral("Loading Tressvane..."), QStringLiteral("Initializing database..."),
    QStringLiteral("Loading profiles..."),  QStringLiteral("Preparing inventory..."),
    QStringLiteral("Loading schedules..."), QStringLiteral("Starting dashboard..."),
};

SplashScreen::SplashScreen(const QString& picture_path, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Window) {
    setObjectName(QStringLiteral("SplashScreen"));
    // Without this the areas outside the rounded corners would be painted as an opaque rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(tvx::full_title());
    setFixedSize(SPLASH_WIDTH, SPLASH_HEIGHT);

    const QString path =
        picture_path.isEmpty() ? tvx::resource_path(QStringLiteral("assets/splash_screen.png")) : picture_path;
    m_picture.load(path);

    m_picture_label = new QLabel(this);
    m_picture_label->setObjectName(QStringLiteral("SplashPicture"));
    m_picture_label->setAlignment(Qt::AlignCenter);
    // The fallback text stays in place because update_picture() returns before setting a pixmap
    // when the picture is null.
    if (m_picture.isNull()) {
        m_picture_label->setStyleSheet(FALLBACK_STYLE);
        m_picture_label->setText(tvx::APP_NAME + QLatin1Char('\n') + tvx::APP_TAGLINE);
    } else {
        m_picture_label->setStyleSheet(PICTURE_STYLE);
    }

    m_message_label = new QLabel(this);
    m_message_label->setObjectName(QStringLiteral("SplashMessage"));
    m_message_label->setAlignment(Qt::AlignCenter);
    m_message_label->setFixedHeight(MESSAGE_HEIGHT);
    m_message_label->setMinimumWidth(MESSAGE_MIN_WIDTH);
    m_message_label->setStyleSheet(MESSAGE_STYLE);
    m_message_label->setText(LOADING_MESSAGES.first());

    m_badge_label = new QLabel(this);
    m_badge_label->setObjectName(QStringLiteral("SplashBadge"));
    m_badge_label->setStyleSheet(BADGE_STYLE);
    m_badge_label->setText(tvx::APP_EDITION + QStringLiteral("  •  Version ") + tvx::APP_VERSION);

    m_timer = new QTimer(this);
    m_timer->setInterval(MESSAGE_INTERVAL_MS);
    connect(m_timer, &QTimer::timeout, this, &SplashScreen::next_message);
    m_timer->start();

    update_picture();
    position_labels();
}

QString SplashScreen::current_message() const {
    return m_message_label->text();
}

void SplashScreen::next_message() {
    // The constructor already shows entry 0, so the first tick shows entry 1; with six messages,
    // index 5 wraps to (5 + 1) % 6 = 0.
    m_message_index = (m_message_index + 1) % LOADING_MESSAGES.size();
    m_message_label->setText(LOADING_MESSAGES.at(m_message_index));
    position_labels();
}

void SplashScreen::fade_out(std::function<void()> callback) {
    m_timer->stop();
    // A fade stopped before its end does not emit finished, so a second call drops the first
    // callback and starts again from full opacity.
    if (m_fade)
        m_fade->stop();
    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(FADE_MS);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QPropertyAnimation::finished, this, [callback = std::move(callback)] {
        if (callback)
            callback();
    });
    m_fade->start();
}

void SplashScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update_picture();
    position_labels();
}

void SplashScreen::update_picture() {
    m_picture_label->setGeometry(rect());
    if (m_picture.isNull())
        return;
    // Fill the window, cropping rather than letter-boxing, and clip to the
    // rounded corners so the picture keeps the window's shape.
    const QSize target = size();
    // A 1200x600 picture in the 960x600 window keeps its size, and the offset below becomes (960 -
    // 1200) / 2 = -120, cutting 120 pixels from each side.
    const QPixmap scaled = m_picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap shaped(target);
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), target), CORNER_RADIUS, CORNER_RADIUS);
    painter.setClipPath(clip);
    const QPoint offset((target.width() - scaled.width()) / 2, (target.height() - scaled.height()) / 2);
    painter.drawPixmap(offset, scaled);
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    m_picture_label->setPixmap(shaped);
}

void SplashScreen::position_labels() {
    m_message_label->adjustSize();
    const int message_width = std::max(MESSAGE_MIN_WIDTH, m_message_label->sizeHint().width());
    m_message_label->resize(message_width, MESSAGE_HEIGHT);
    // The clamp to zero keeps the left edge visible if a label is wider than the window.
    m_message_label->move(std::max(0, (width() - message_width) / 2), std::max(0, height() - MESSAGE_BOTTOM_OFFSET));

    m_badge_label->adjustSize();
    m_badge_label->move(std::max(0, width() - m_badge_label->width() - BADGE_RIGHT), BADGE_TOP);
    m_badge_label->raise();
    // Raised last, so the message lies above the badge should they overlap.
    m_message_label->raise();
}
