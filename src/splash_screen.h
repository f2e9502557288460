#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPropertyAnimation;
class QTimer;

// The frameless picture shown while the program starts: cycling loading
// messages over the artwork and the edition/version badge at the top right.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static const QStringList LOADING_MESSAGES;
    static constexpr int MESSAGE_INTERVAL_MS = 850;
    static constexpr int FADE_MS = 450;

    // An empty picture path means the program's own assets/splash_screen.png.
    explicit SplashScreen(const QString& picture_path = QString(), QWidget* parent = nullptr);

    // Stops the messages and fades the window out; the callback runs once the fade has ended.
    void fade_out(std::function<void()> callback);

    bool has_picture() const { return !m_picture.isNull(); }
    QString current_message() const;
    QTimer* message_timer() const { return m_timer; }

public Q_SLOTS:
    // Moves to the next loading message (after the last comes the first again).
    void next_message();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void update_picture();
    void position_labels();

    QPixmap m_picture;
    QLabel* m_picture_label = nullptr;
    QLabel* m_message_label = nullptr;
    QLabel* m_badge_label = nullptr;
    QTimer* m_timer = nullptr;
    QPropertyAnimation* m_fade = nullptr;
    int m_message_index = 0;
};
