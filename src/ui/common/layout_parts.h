#pragma once

#include "ui/common/text_measure.h"

#include <QLabel>
#include <QLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProgressBar>

class QScrollArea;

// Small layout pieces the screens share: a one-line label that elides, a row
// that wraps its items, and the scroll position kept across a refresh.
namespace ui {

// One line of text that takes what width it gets and paints the rest elided
// with "…"; the full text stays its text() and is then its tooltip. It never
// breaks inside a word.
class ElidedLabel : public TextLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    bool is_elided() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Lays its items out left to right and starts a new line when the next one no
// longer fits the width, instead of clipping them or forcing a sideways scroll.
class FlowRow : public QLayout {
public:
    explicit FlowRow(int spacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

// A progress bar whose centred text stays readable over both parts: dark over
// the bright filled part, light over the empty rest.
class ClearTextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Keeps a scroll area where the user left it while a refresh replaces its
// content: takes the position when made, puts it back when it goes (and once
// more after the new content's layout has settled).
class ScrollKeeper {
public:
    explicit ScrollKeeper(QScrollArea* area);
    // The scroll area that shows this widget (a card grid's host), if any.
    explicit ScrollKeeper(QWidget* content);
    ScrollKeeper(const ScrollKeeper&) = delete;
    ScrollKeeper& operator=(const ScrollKeeper&) = delete;
    ~ScrollKeeper();

    // The refresh replaced nothing: the position is still where it was, and
    // the keeper need not lay the content out to put it back.
    void nothing_replaced();

private:
    QPointer<QScrollArea> m_area;
    int m_horizontal = 0;
    int m_vertical = 0;
    int m_generation = 0;
};

} // namespace ui
