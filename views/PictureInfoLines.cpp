// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PictureInfoLines.h"

#include "views/PropertyLabel.h"

#include <QCoreApplication>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace kalvio
{

namespace
{

using namespace PropertyKey;

// A nested dictionary, or nothing when the key is missing or not a dictionary.
std::optional<QVariantMap> dictionary(const QVariantMap& metadata, const char* key)
{
    const QVariant value = metadata.value(QLatin1String(key));
    // A missing key gives an invalid QVariant, whose type is not a map either, so one test covers
    // both cases.
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value.toMap();
}

QVariant valueIn(const std::optional<QVariantMap>& dict, const char* key)
{
    // An absent dictionary looks like a missing key, which lets the callers test just the value.
    return dict ? dict->value(QLatin1String(key)) : QVariant();
}

QString labelled(const char* key, const QVariant& value)
{
    // Only an absent value drops the label; unlike prefixed(), a 0 is printed here.
    if (!value.isValid()) {
        return {};
    }
    return propertyLabel(QLatin1String(key)) + QStringLiteral(": ") +
           PictureInfoLines::numberText(value);
}

// A measurement the file states: present and not 0, which EXIF writers use
// for "unknown" in ISO, aperture, exposure time and focal length.
bool stated(const QVariant& value)
{
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    // Text that is no number counts as stated, while 0, infinity and NaN do not. The validity test
    // is needed because an absent value fails the conversion too and would otherwise pass as text.
    return value.isValid() && (!isNumber || (std::isfinite(number) && number != 0));
}

QString zoomPiece(const std::optional<QVariantMap>& aux)
{
    const QVariant info = valueIn(aux, kExifAuxLensInfo);
    // The first two entries are read as the shortest and longest focal length, so a shorter list
    // says nothing.
    if (info.typeId() != QMetaType::QVariantList || info.toList().size() < 2) {
        return {};
    }
    const QVariantList list = info.toList();
    // Equal ends mean a lens that does not zoom. 24 and 70 give "(24mm - 70mm Zoom)".
    if (!stated(list.at(0)) || !stated(list.at(1)) ||
        list.at(0).toDouble() == list.at(1).toDouble()) {
        return {};
    }
    return QCoreApplication::translate("kalvio::PictureInfoLines", "(%1mm - %2mm Zoom)")
        .arg(PictureInfoLines::shortNumber(list.at(0).toDouble()),
             PictureInfoLines::shortNumber(list.at(1).toDouble()));
}

QString isoPiece(const std::optional<QVariantMap>& exif)
{
    const QVariant ratings = valueIn(exif, kExifIsoSpeedRatings);
    // The value is a list, of which only the first entry is shown.
    if (ratings.typeId() != QMetaType::QVariantList || ratings.toList().isEmpty() ||
        !stated(ratings.toList().first())) {
        return {};
    }
    return QStringLiteral("ISO ") + PictureInfoLines::numberText(ratings.toList().first());
}

// Prints `value` after `prefix` when the file states it, e.g. "  ƒ/2.8".
QString prefixed(const QString& prefix, const QVariant& value, const QString& suffix = {})
{
    // Prefix and suffix go away together with the value, so no lone "mm" or "ƒ/" is left behind.
    if (!stated(value)) {
        return {};
    }
    return prefix + PictureInfoLines::numberText(value) + suffix;
}

QString exposurePiece(const std::optional<QVariantMap>& exif)
{
    const QVariant time = valueIn(exif, kExifExposureTime);
    return stated(time) ? PictureInfoLines::rational(time.toDouble(), 1000) : QString();
}

QString biasPiece(const std::optional<QVariantMap>& exif)
{
    const QVariant bias = valueIn(exif, kExifExposureBiasValue);
    // Tests validity instead of using stated(), since 0 is a real setting here; exposureSteps()
    // turns it into an empty text.
    if (!bias.isValid() || !std::isfinite(bias.toDouble())) {
        return {};
    }
    // No compensation is nothing to say.
    const QString text = PictureInfoLines::exposureSteps(bias.toDouble());
    return text.isEmpty() ? QString() : QStringLiteral("  ") + text;
}

QString aperturePiece(const std::optional<QVariantMap>& exif)
{
    const QVariant aperture = valueIn(exif, kExifMaxApertureValue);
    if (!stated(aperture)) {
        return {};
    }
    // This value is stored in APEX units, unlike the f-number, and is converted before it is
    // shown.
    return QStringLiteral("  ") + propertyLabel(QLatin1String(kExifMaxApertureValue)) +
           QStringLiteral(": \u0192/") + PictureInfoLines::apertureFromApex(aperture.toDouble());
}

// The size the photo is seen at: a portrait stored sideways (orientations
// 5 to 8) is as wide as it is stored high.
QString dimensionsPiece(const QVariantMap& metadata)
{
    QVariant width = metadata.value(QLatin1String(kPixelWidth));
    QVariant height = metadata.value(QLatin1String(kPixelHeight));
    if (!width.isValid() || !height.isValid()) {
        return {};
    }
    const int orientation = metadata.value(QStringLiteral("Orientation")).toInt();
    // Stored as 6000 by 4000 with orientation 6, the photo reads "4000 x 6000". A missing
    // orientation converts to 0 and swaps nothing.
    if (orientation >= 5 && orientation <= 8) {
        std::swap(width, height);
    }
    return PictureInfoLines::numberText(width) + QStringLiteral(" x ") +
           PictureInfoLines::numberText(height);
}

} // namespace

// Makes each piece of text once and joins the pieces into the long and the short lines. A piece
// whose value is absent is an empty string. F-number, bias, focal length and aperture bring their
// own leading spaces, so leaving one out of line1 leaves no gap; a full line1 starts like "ISO 200
// ƒ/2.8  1/250  50mm".
PictureInfoLines PictureInfoLines::build(const QVariantMap& metadata)
{
    const std::optional<QVariantMap> tiff = dictionary(metadata, kTiffDictionary);
    const std::optional<QVariantMap> exif = dictionary(metadata, kExifDictionary);
    const std::optional<QVariantMap> aux = dictionary(metadata, kExifAuxDictionary);

    const QString model = labelled(kTiffModel, valueIn(tiff, kTiffModel));
    const QString lens = labelled(kExifAuxLensModel, valueIn(aux, kExifAuxLensModel));
    const QString iso = isoPiece(exif);
    const QString fNumber = prefixed(QStringLiteral("  \u0192/"), valueIn(exif, kExifFNumber));
    const QString exposure = exposurePiece(exif);
    const QString focal =
        prefixed(QStringLiteral("  "), valueIn(exif, kExifFocalLength), QStringLiteral("mm"));
    // Checked before the unit is added, since an empty label followed by "mm" would still show.
    const QString film =
        valueIn(exif, kExifFocalLenIn35mmFilm).isValid()
            ? labelled(kExifFocalLenIn35mmFilm, valueIn(exif, kExifFocalLenIn35mmFilm)) +
                  QStringLiteral("mm")
            : QString();

    PictureInfoLines lines;
    lines.line3 = dimensionsPiece(metadata);
    if (exif) {
        lines.line1 = iso + fNumber + QStringLiteral("  ") + exposure + biasPiece(exif) + focal +
                      aperturePiece(exif);
    }
    // The long form needs both dictionaries; with either one absent only the model remains.
    if (exif && aux) {
        lines.line2 = model + QStringLiteral("  ") + lens + QStringLiteral("  ") + film +
                      QStringLiteral("  ") + zoomPiece(aux);
    } else {
        lines.line2 = model;
    }
    lines.line1short = iso + QLatin1Char(' ') + fNumber + QLatin1Char(' ') + exposure;
    lines.line2short = model + QStringLiteral("  ") + lens;
    return lines;
}

// Expands the value as a continued fraction, whose steps give ever closer fractions h/k, and stops
// at an exact one or before the denominator passes the limit. 2.5 gives 2/1, then 5/2, and ends
// there. Pi with a limit of 100 gives 3/1 and 22/7; the next denominator would be 106, so 22/7 is
// returned.
QString PictureInfoLines::rational(double value, std::int64_t maxDenominator)
{
    std::int64_t hPrev2 = 0;
    std::int64_t hPrev = 1;
    std::int64_t kPrev2 = 1;
    std::int64_t kPrev = 0;
    std::int64_t h = 0;
    std::int64_t k = 1;
    double x = value;
    // Just below 2^63, so the cast to a 64-bit integer is defined. NaN and infinity never enter
    // the loop.
    constexpr double int64Limit = 9.2e18;
    while (std::isfinite(x) && std::fabs(x) < int64Limit) {
        const double whole = std::trunc(x);
        const auto a = static_cast<std::int64_t>(whole);
        std::int64_t ak = 0;
        // On overflow k may hold a wrapped number, but hPrev and kPrev still hold the last
        // complete fraction, which is what gets returned.
        if (__builtin_mul_overflow(a, kPrev, &ak) || __builtin_add_overflow(ak, kPrev2, &k)) {
            break;
        }
        if (k > maxDenominator) {
            return QStringLiteral("%1/%2").arg(hPrev).arg(kPrev);
        }
        std::int64_t ah = 0;
        if (__builtin_mul_overflow(a, hPrev, &ah) || __builtin_add_overflow(ah, hPrev2, &h)) {
            break;
        }
        hPrev2 = hPrev;
        hPrev = h;
        kPrev2 = kPrev;
        kPrev = k;
        // Nothing is left over, and going on would divide by zero.
        if (x == whole) {
            break;
        }
        x = 1.0 / (x - whole);
        // The remainder is so small that it is mostly rounding error; following it would only
        // spoil a good fraction.
        if (x > 2147483647.0) {
            break;
        }
    }
    // kPrev is still its starting 0 when no step was completed, as for NaN.
    if (kPrev == 0) {
        return QStringLiteral("0/1");
    }
    return QStringLiteral("%1/%2").arg(hPrev).arg(kPrev);
}

QString PictureInfoLines::shortNumber(double value)
{
    // Rounds before testing for a whole number, so 69.96 becomes "70" and not "70.0".
    const double tenths = std::round(value * 10) / 10;
    return tenths == std::trunc(tenths) ? QString::number(static_cast<std::int64_t>(tenths))
                                        : QLocale().toString(tenths, 'f', 1);
}

QString PictureInfoLines::exposureSteps(double ev)
{
    const double steps = std::fabs(ev);
    // Cameras set compensation in thirds or halves of a stop.
    for (const int denominator : {3, 2}) {
        // Thirds are tried first and also catch whole stops: 2 gives 6 parts, "+2 EV". For -0.67
        // the parts are 2.01, near enough to 2 for "-2/3 EV". 1.5 gives 4.5 thirds, which fails,
        // then 3 halves, "+1 1/2 EV".
        const double parts = steps * denominator;
        if (std::fabs(parts - std::round(parts)) < 0.02) {
            const auto n = static_cast<std::int64_t>(std::round(parts));
            if (n == 0) {
                return {};
            }
            const std::int64_t whole = n / denominator;
            const std::int64_t rest = n % denominator;
            QString text = ev < 0 ? QStringLiteral("-") : QStringLiteral("+");
            if (whole != 0) {
                text += QString::number(whole);
            }
            if (rest != 0) {
                text += (whole != 0 ? QStringLiteral(" ") : QString()) +
                        QStringLiteral("%1/%2").arg(rest).arg(denominator);
            }
            return text + QStringLiteral(" EV");
        }
    }
    // Neither thirds nor halves fit. A value such as 0.04 would print as 0 and is left out
    // instead.
    if (std::round(steps * 10) == 0) {
        return {};
    }
    return (ev < 0 ? QStringLiteral("-") : QStringLiteral("+")) + shortNumber(steps) +
           QStringLiteral(" EV");
}

QString PictureInfoLines::apertureFromApex(double apex)
{
    // The APEX value Av is log2(N^2): N = 2^(Av / 2). Lenses are marked with
    // the nominal third-stop numbers, which round the exact ones.
    static const double marked[] = {1.0, 1.1, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.5, 2.8, 3.2,
                                    3.5, 4.0, 4.5, 5.0, 5.6, 6.3, 7.1, 8.0, 9.0, 10,  11,
                                    13,  14,  16,  18,  20,  22,  25,  29,  32};
    const double exact = std::pow(2.0, apex / 2);
    for (const double n : marked) {
        // Neighbouring marks lie about 1/6 apart in log2(N), so 1/12 reaches roughly halfway to
        // the next one. Apex 3 gives 2.828, which is shown as 2.8.
        if (std::fabs(std::log2(exact / n)) < 1.0 / 12) {
            return shortNumber(n);
        }
    }
    // Beyond the table the computed number is used: apex 11 gives 45.25, shown with one decimal.
    return shortNumber(exact);
}

QString PictureInfoLines::numberText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        // Kept apart from the signed types so that large unsigned values do not turn negative.
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 50.0 prints as "50". The limit keeps the cast within the 64-bit range.
        if (number == std::trunc(number) && std::fabs(number) < 1e15) {
            return QString::number(static_cast<std::int64_t>(number));
        }
        // A value stored as a 32-bit float (5.6f) is shown as the file wrote
        // it, not as the longer double that float happens to be.
        const auto single = static_cast<float>(number);
        if (static_cast<double>(single) == number) {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, single);
            // std::to_chars writes no terminating zero, so the length comes from end.ptr. It also
            // writes a dot in every locale, which is then replaced by the user's decimal sign.
            return QString::fromLatin1(text, end.ptr - text)
                .replace(QLatin1Char('.'), QLocale().decimalPoint());
        }
        return QLocale().toString(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        // Text passes through unchanged, and an invalid value becomes an empty string.
        return value.toString();
    }
}

} // namespace kalvio
