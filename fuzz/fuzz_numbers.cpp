// Number reading: the one reader (both blank readings), the store's
// _parse_number and its input fields, and fmt_num printing what was read.
#include "fuzz_support.h"

#include "database/vials.h"
#include "formats/numbers.h"

#include <cmath>
#include <cstring>

namespace {

const QString KEY = QStringLiteral("dose_amount");

void check_value(const QVariant& value, const QString& detail) {
    const std::optional<double> parsed = db::_parse_number(value);
    if (parsed)
        TVX_FUZZ_CHECK(std::isfinite(*parsed), detail);

    // The screens read what the store reads; anything else gives the default.
    const double common = formats::safe_float(value, 7.0);
    TVX_FUZZ_CHECK(std::isfinite(common), detail);
    TVX_FUZZ_CHECK(common == parsed.value_or(7.0), detail);
    const bool blank = !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
    const double home = formats::safe_float(value, 7.0, formats::Blank::Zero);
    TVX_FUZZ_CHECK(std::isfinite(home), detail);
    TVX_FUZZ_CHECK(home == (blank ? 0.0 : parsed.value_or(7.0)), detail);

    // An input field either reads a finite number or is refused with a
    // message naming it; a blank one takes the fallback.
    try {
        const double field = db::_number_field({{KEY, value}}, KEY, 3.0);
        TVX_FUZZ_CHECK(std::isfinite(field), detail);
        TVX_FUZZ_CHECK(field == (parsed ? *parsed : 3.0), detail);
        TVX_FUZZ_CHECK(parsed || blank, detail);
        const qlonglong whole = db::_whole_field({{KEY, value}}, KEY, 3.0);
        TVX_FUZZ_CHECK(double(whole) == std::trunc(field), detail);
    } catch (const db::StoreError& error) {
        TVX_FUZZ_CHECK(QString::fromUtf8(error.what()).contains(KEY), detail);
    }

    // What is printed reads back as the number, to two decimals.
    if (parsed && std::fabs(*parsed) < 1e12) {
        bool ok = false;
        const QString printed = formats::fmt_num(*parsed);
        const double back = printed.toDouble(&ok);
        TVX_FUZZ_CHECK(ok && std::fabs(back - *parsed) <= 0.0051, detail + QStringLiteral(" printed ") + printed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = tvx_fuzz::text(data, size);
    check_value(QVariant(text), QStringLiteral("text \"%1\"").arg(text));
    check_value(QVariant(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))),
                QStringLiteral("bytes \"%1\"").arg(text));
    // Eight bytes are also a stored real, nan and infinities included.
    if (size == sizeof(double)) {
        double real = 0;
        std::memcpy(&real, data, sizeof real);
        check_value(QVariant(real), QStringLiteral("real %1").arg(real));
    }
    return 0;
}
