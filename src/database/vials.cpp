#include "database/vials.h"

#include "clock.h"

namespace db {

double to_stock_amount(double dose_amount, const QString& dose_unit)
{
    return dose_unit.compare(QStringLiteral("mcg"), Qt::CaseInsensitive) == 0 ? dose_amount / 1000.0 : dose_amount;
}

bool _archive_fridge_vial_if_empty(Connection& conn, qint64 vial_id)
{
    return conn.change(QStringLiteral(
                           "UPDATE fridge_vials SET is_archived = 1, archived_date = ? "
                           "WHERE id = ? AND COALESCE(is_archived, 0) = 0 AND remaining_mg <= 0 "
                           "AND peptide_id IN (SELECT id FROM peptides WHERE requires_reconstitution = 1 "
                           "OR requires_reconstitution IS NULL)"),
                       {tvx::today_iso(), vial_id}) > 0;
}

void draw_dose_from_fridge_vial(Connection& conn, qint64 vial_id, double dose_amount, const QString& dose_unit)
{
    conn.exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = MAX(remaining_mg - ?, 0) WHERE id = ?"),
              {to_stock_amount(dose_amount, dose_unit), vial_id});
    _archive_fridge_vial_if_empty(conn, vial_id);
}

} // namespace db
