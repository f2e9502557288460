#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QTabBar>
#include <QTabWidget>

// Tab bars that measure each tab once. The style sheet measures a tab's text
// again for every size question (in the font of its :selected rule), and a
// tab bar asks for every tab's size whenever a tab is added, shown, chosen or
// hovered; with colour emoji in the titles that is most of what opening a
// workspace costs.
namespace ui {

class MeasuredTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit MeasuredTabBar(QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    bool event(QEvent* event) override;

private:
    // What a tab's size depends on besides the bar's font and style: its own
    // text and icon, where it stands and whether it or a neighbour is chosen
    // (the sheet sizes tabs by those states).
    struct Key {
        char what = 0;
        QString text;
        qint64 icon = 0;
        int numbers[9]{};
        bool operator==(const Key& other) const;
    };
    friend size_t qHash(const Key& key, size_t seed);
    Key key_of(char what, int index) const;
    mutable QHash<Key, QSize> m_sizes;
};

// A QTabWidget with a MeasuredTabBar, which repaints only when its parts move.
class TabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit TabWidget(QWidget* parent = nullptr);

    // The parent to build pages under: added from there they are not styled
    // a second time, as a page built elsewhere is when addTab moves it in.
    QWidget* page_parent() const { return m_pages; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* m_pages = nullptr;
};

} // namespace ui
