#pragma once

#include "database/connection.h"

#include <QString>
#include <QVariantList>

#include <optional>

// Whether a screen must read the store again. Every activation of the window,
// tab change and timer refreshes the screen shown, and most of them find
// nothing moved: the memo says so from the store's version and the day (texts
// count days from today), plus what else the screen's read depends on (Home's
// viewed day and view, History's filter). A screen's refresh runs
//
//     read_or_keep(this, m_memo, [this] { read_and_show(); });
//
// and its read starts with `if (m_memo.unmoved()) return;`. read_or_keep
// remembers the read once it worked and forgets the memo when it failed, so a
// failed read is never remembered and the next refresh reads again.
namespace ui {

class ReadMemo {
public:
    // True when the store, the day and `keys` stand where they stood when the
    // last read that worked began: nothing to read. Otherwise notes where they
    // stand now, before the read that follows (so a change made while it reads
    // is read next time). Throws what asking the store threw.
    bool unmoved(const QVariantList& keys = {});
    // The read that followed unmoved() worked: remember where it began.
    void remember();
    // A read failed, or what it showed is gone: the next refresh reads.
    void forget();

private:
    struct Point {
        db::StoreVersion version;
        QString today;
        QVariantList keys;
        bool operator==(const Point&) const = default;
    };
    std::optional<Point> m_read;    // where the last read that worked began
    std::optional<Point> m_reading; // where the read under way began
};

// What a screen shows of its last read. The store's version moves with any
// change anywhere, so a read can bring what the screen already shows: true
// when `now` is that (the caller changes no widget); otherwise `shown` takes it.
template <typename Data> bool same_as_shown(std::optional<Data>& shown, const Data& now) {
    if (shown && *shown == now)
        return true;
    shown = now;
    return false;
}

} // namespace ui
