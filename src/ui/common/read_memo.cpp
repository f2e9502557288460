/*
 * Compares the present store version, day and keys with those of the last completed read.
 */
#include "ui/common/read_memo.h"

#include "clock.h"

#include <utility>

namespace ui {

bool ReadMemo::unmoved(const QVariantList& keys) {
    Point now{db::store_version(), tvx::today_iso(), keys};
    if (m_read && *m_read == now)
        return true;
    m_reading = std::move(now);
    return false;
}

void ReadMemo::remember() {
    // The exchange empties m_reading, so a second call without a new unmoved() changes nothing.
    if (m_reading)
        m_read = std::exchange(m_reading, std::nullopt);
}

void ReadMemo::forget() {
    m_read.reset();
    m_reading.reset();
}

} // namespace ui
