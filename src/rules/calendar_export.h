#pragma once

#include "database/connection.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// The active schedules as an iCalendar file (RFC 5545), so that the user's own
// calendar (and with it the phone) reminds of the doses: one event per
// schedule and time slot, repeating as the schedule does, with an alarm at the
// reminder lead. Pure building here; the reading and writing functions at the
// end are the only ones that touch the store or a file.
namespace rules {

// App settings of the calendar export.
extern const QString CALENDAR_SYNC_SETTING;      // "calendar_sync", "1" keeps the file up to date
extern const QString CALENDAR_SYNC_PATH_SETTING; // "calendar_sync_path", the file the user chose
extern const QString CALENDAR_IDENTITY_SETTING;  // "calendar_identity", this database's part of every UID
extern const QString CALENDAR_SEQUENCE_SETTING;  // "calendar_sequences", each event's content hash and SEQUENCE
// "Tressvane schedules.ics"
extern const QString CALENDAR_FILE_NAME;

// How long each dose event lasts in the calendar.
inline constexpr int CALENDAR_EVENT_MINUTES = 15;

// What an event was last written with: a hash of its content and its SEQUENCE.
struct EventRevision {
    QByteArray hash;
    int sequence = 0;
    bool operator==(const EventRevision&) const = default;
};
using EventRevisions = QHash<QString, EventRevision>;

struct CalendarInput {
    db::Records schedules;            // get_schedules() rows (with person_name, peptide_name)
    QHash<qint64, db::Records> steps; // titration steps by schedule id, in stored order
    QString identity;                 // stable per database
    int lead_minutes = 0;             // the reminder lead
    QDate today;                      // events that lie wholly before it are left out
    QDateTime stamp;                  // DTSTAMP (in any zone; written in UTC)
    QTimeZone zone = QTimeZone::systemTimeZone();
    EventRevisions revisions; // from the last export
};

struct CalendarOutput {
    QByteArray text;          // the whole file, UTF-8 with CRLF line ends
    int events = 0;           // VEVENTs written
    EventRevisions revisions; // the revisions to keep for the next export
};

// The calendar for the input; no store access.
CalendarOutput build_calendar(const CalendarInput& input);

// A TEXT value with `\`, `;`, `,` and line breaks escaped (other control characters dropped).
QString ical_text(const QString& text);
// One content line as written: UTF-8, folded at 75 octets without splitting a
// character's bytes (continuation lines begin with one blank), ending in CRLF.
QByteArray ical_line(const QString& line);
// The VTIMEZONE lines of the zone for the years given (transitions from
// QTimeZone; a yearly rule where the transitions follow one, RDATEs where not;
// one STANDARD for a zone without transitions).
QStringList vtimezone_lines(const QTimeZone& zone, int first_year, int last_year);
// The TZID the events name for the zone.
QString calendar_zone_id(const QTimeZone& zone);

// Whether two calendar files say the same, DTSTAMP aside.
bool same_calendar(const QByteArray& a, const QByteArray& b);

// --- Store and file ----------------------------------------------------------

// This database's calendar identity; made (and stored) on first use. Throws StoreError.
QString calendar_identity();
// The input as the store has it now: active schedules, their steps, the lead,
// the identity and the revisions, stamped with the clock. Throws StoreError.
CalendarInput read_calendar_input();

// Builds the calendar from the store and writes it to `path` through a
// temporary file renamed over it (QSaveFile). With `only_when_changed`, a file
// that already says the same (DTSTAMP aside) is left alone and false is
// returned. Throws std::runtime_error (or StoreError) with the reason; the file
// at `path` stays as it was then.
bool export_calendar(const QString& path, bool only_when_changed = false);

} // namespace rules
