// Injectable component texts: the rows the injectable dialog hands to the
// store (name, amount, unit, basis, notes) and the amounts in one dose. The
// input is JSON: a list of components, or an object with "components",
// "dose", "dose_units" and "total_ml".
#include "fuzz_support.h"

#include "database/supplies.h"

#include <QJsonDocument>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QVariant parsed = QJsonDocument::fromJson(bytes).toVariant();
    const QVariantMap object = parsed.toMap();
    const QVariant components = object.isEmpty() ? parsed : object.value(QStringLiteral("components"));
    const QString detail = QString::fromUtf8(bytes);

    for (const QString& text : {tvx_fuzz::text(data, size), object.value(QStringLiteral("dose_units")).toString()}) {
        const QString basis = db::_normalize_basis(text);
        TVX_FUZZ_CHECK(basis == QStringLiteral("per_vial") || basis == QStringLiteral("per_ml"), detail);
        const QString type = db::_normalize_supply_type(text);
        TVX_FUZZ_CHECK(type == QStringLiteral("dry_powder") || type == QStringLiteral("ready_liquid"), detail);
    }

    // What is kept: named rows in order, a finite amount, a unit, a known basis.
    const db::Records kept = db::_clean_components(components);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const db::Record& row = kept.at(i);
        const QString name = row.value(QStringLiteral("component_name")).toString();
        TVX_FUZZ_CHECK(!name.isEmpty() && name == name.trimmed(), detail);
        TVX_FUZZ_CHECK(std::isfinite(row.value(QStringLiteral("amount")).toDouble()), detail);
        TVX_FUZZ_CHECK(!row.value(QStringLiteral("unit")).toString().isEmpty(), detail);
        const QString basis = row.value(QStringLiteral("basis")).toString();
        TVX_FUZZ_CHECK(basis == QStringLiteral("per_vial") || basis == QStringLiteral("per_ml"), detail);
        TVX_FUZZ_CHECK(row.value(QStringLiteral("display_order")).toLongLong() == i, detail);
        TVX_FUZZ_CHECK(!row.value(QStringLiteral("notes")).isNull(), detail);
    }

    // Amounts in a dose are finite numbers or nothing, one entry per component.
    std::optional<double> total_ml;
    if (object.contains(QStringLiteral("total_ml")))
        total_ml = object.value(QStringLiteral("total_ml")).toDouble();
    const db::Record injectable{{QStringLiteral("components"), QVariant(kept.isEmpty() ? QVariantList() : [&] {
                                     QVariantList list;
                                     for (const db::Record& row : kept)
                                         list.append(row);
                                     return list;
                                 }())},
                                {QStringLiteral("dose"), object.value(QStringLiteral("dose"))},
                                {QStringLiteral("dose_units"), object.value(QStringLiteral("dose_units"))}};
    if (!kept.isEmpty()) {
        const db::Records amounts =
            db::calculate_injectable_component_dose(injectable, std::nullopt, std::nullopt, total_ml);
        TVX_FUZZ_CHECK(amounts.size() == kept.size(), detail);
        for (const db::Record& amount : amounts) {
            const QVariant value = amount.value(QStringLiteral("amount"));
            TVX_FUZZ_CHECK(value.isNull() || std::isfinite(value.toDouble()), detail);
        }
    }
    return 0;
}
