// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ExifProperties.h"

#include "imageio/ExifInternal.h"

#include <QFile>
#include <QStringList>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <mutex>

namespace kalvio
{

using exif_internal::initialiseExiv2;
using exif_internal::Kind;

namespace exif_internal
{

// Concurrent callers wait in call_once until the set-up has finished, so no thread goes on with a
// half-configured library, and later calls cost almost nothing. If the set-up throws, the flag
// stays unset and the next call tries again.
void initialiseExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Odd maker notes make exiv2 print warnings for perfectly good photos.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // Turns on the reader for BMFF containers such as HEIC, which exiv2 can leave off until
        // asked.
        Exiv2::enableBMFF(true);
        // The XMP toolkit is not thread-safe until it has been initialised.
        Exiv2::XmpParser::initialize();
    });
}

} // namespace exif_internal

namespace
{

// One row ties a key of the properties dictionary to exiv2's key for the same tag. The two
// spellings are independent and sometimes differ ("SubsecTime" against "SubSecTime",
// "SubjectDistRange" against "SubjectDistanceRange"), so neither can be derived from the other.
struct TagMapping {
    const char* name;    // the key in the properties dictionary
    const char* exivKey; // where exiv2 keeps it
    // The shape convert() gives the value in the dictionary, whatever type the file stored it in.
    Kind kind;
};

// Orientation is reported here as EXIF stores it; orientation() also falls back to XMP.
const TagMapping kTiffTags[] = {
    {"Make", "Exif.Image.Make", Kind::String},
    {"Model", "Exif.Image.Model", Kind::String},
    {"Orientation", "Exif.Image.Orientation", Kind::Int},
    {"XResolution", "Exif.Image.XResolution", Kind::Double},
    {"YResolution", "Exif.Image.YResolution", Kind::Double},
    {"ResolutionUnit", "Exif.Image.ResolutionUnit", Kind::Int},
    {"Software", "Exif.Image.Software", Kind::String},
    {"DateTime", "Exif.Image.DateTime", Kind::String},
    {"Artist", "Exif.Image.Artist", Kind::String},
    {"Copyright", "Exif.Image.Copyright", Kind::String},
    {"HostComputer", "Exif.Image.HostComputer", Kind::String},
    {"ImageDescription", "Exif.Image.ImageDescription", Kind::String},
};

// IntList is used where a tag may hold several numbers, so a single ISO value still arrives as a
// list with one entry. The lens and serial number rows read EXIF alone; auxGroup() reports the
// same facts with XMP as a fallback.
const TagMapping kExifTags[] = {
    {"ExposureTime", "Exif.Photo.ExposureTime", Kind::Double},
    {"FNumber", "Exif.Photo.FNumber", Kind::Double},
    {"ExposureProgram", "Exif.Photo.ExposureProgram", Kind::Int},
    {"ISOSpeedRatings", "Exif.Photo.ISOSpeedRatings", Kind::IntList},
    {"SensitivityType", "Exif.Photo.SensitivityType", Kind::Int},
    {"RecommendedExposureIndex", "Exif.Photo.RecommendedExposureIndex", Kind::Int},
    {"DateTimeOriginal", "Exif.Photo.DateTimeOriginal", Kind::String},
    {"DateTimeDigitized", "Exif.Photo.DateTimeDigitized", Kind::String},
    {"OffsetTime", "Exif.Photo.OffsetTime", Kind::String},
    {"OffsetTimeOriginal", "Exif.Photo.OffsetTimeOriginal", Kind::String},
    {"OffsetTimeDigitized", "Exif.Photo.OffsetTimeDigitized", Kind::String},
    {"ShutterSpeedValue", "Exif.Photo.ShutterSpeedValue", Kind::Double},
    {"ApertureValue", "Exif.Photo.ApertureValue", Kind::Double},
    {"BrightnessValue", "Exif.Photo.BrightnessValue", Kind::Double},
    {"ExposureBiasValue", "Exif.Photo.ExposureBiasValue", Kind::Double},
    {"MaxApertureValue", "Exif.Photo.MaxApertureValue", Kind::Double},
    {"SubjectDistance", "Exif.Photo.SubjectDistance", Kind::Double},
    {"MeteringMode", "Exif.Photo.MeteringMode", Kind::Int},
    {"LightSource", "Exif.Photo.LightSource", Kind::Int},
    {"Flash", "Exif.Photo.Flash", Kind::Int},
    {"FocalLength", "Exif.Photo.FocalLength", Kind::Double},
    {"SubjectArea", "Exif.Photo.SubjectArea", Kind::IntList},
    {"SubsecTime", "Exif.Photo.SubSecTime", Kind::String},
    {"SubsecTimeOriginal", "Exif.Photo.SubSecTimeOriginal", Kind::String},
    {"SubsecTimeDigitized", "Exif.Photo.SubSecTimeDigitized", Kind::String},
    {"ColorSpace", "Exif.Photo.ColorSpace", Kind::Int},
    {"PixelXDimension", "Exif.Photo.PixelXDimension", Kind::Int},
    {"PixelYDimension", "Exif.Photo.PixelYDimension", Kind::Int},
    {"FocalPlaneXResolution", "Exif.Photo.FocalPlaneXResolution", Kind::Double},
    {"FocalPlaneYResolution", "Exif.Photo.FocalPlaneYResolution", Kind::Double},
    {"FocalPlaneResolutionUnit", "Exif.Photo.FocalPlaneResolutionUnit", Kind::Int},
    {"ExposureIndex", "Exif.Photo.ExposureIndex", Kind::Double},
    {"SensingMethod", "Exif.Photo.SensingMethod", Kind::Int},
    {"FileSource", "Exif.Photo.FileSource", Kind::Int},
    {"SceneType", "Exif.Photo.SceneType", Kind::Int},
    {"CustomRendered", "Exif.Photo.CustomRendered", Kind::Int},
    {"ExposureMode", "Exif.Photo.ExposureMode", Kind::Int},
    {"WhiteBalance", "Exif.Photo.WhiteBalance", Kind::Int},
    {"DigitalZoomRatio", "Exif.Photo.DigitalZoomRatio", Kind::Double},
    {"FocalLenIn35mmFilm", "Exif.Photo.FocalLengthIn35mmFilm", Kind::Int},
    {"SceneCaptureType", "Exif.Photo.SceneCaptureType", Kind::Int},
    {"GainControl", "Exif.Photo.GainControl", Kind::Int},
    {"Contrast", "Exif.Photo.Contrast", Kind::Int},
    {"Saturation", "Exif.Photo.Saturation", Kind::Int},
    {"Sharpness", "Exif.Photo.Sharpness", Kind::Int},
    {"SubjectDistRange", "Exif.Photo.SubjectDistanceRange", Kind::Int},
    {"ImageUniqueID", "Exif.Photo.ImageUniqueID", Kind::String},
    {"CameraOwnerName", "Exif.Photo.CameraOwnerName", Kind::String},
    {"BodySerialNumber", "Exif.Photo.BodySerialNumber", Kind::String},
    {"LensSpecification", "Exif.Photo.LensSpecification", Kind::DoubleList},
    {"LensMake", "Exif.Photo.LensMake", Kind::String},
    {"LensModel", "Exif.Photo.LensModel", Kind::String},
    {"LensSerialNumber", "Exif.Photo.LensSerialNumber", Kind::String},
};

// Latitude, longitude and time stamp have no row because each is stored as three numbers and
// Kind::Double would keep only the first. gpsGroup() adds them from degreesOf() and gpsTime().
const TagMapping kGpsTags[] = {
    {"GPSVersion", "Exif.GPSInfo.GPSVersionID", Kind::IntList},
    {"LatitudeRef", "Exif.GPSInfo.GPSLatitudeRef", Kind::String},
    {"LongitudeRef", "Exif.GPSInfo.GPSLongitudeRef", Kind::String},
    {"AltitudeRef", "Exif.GPSInfo.GPSAltitudeRef", Kind::Int},
    {"Altitude", "Exif.GPSInfo.GPSAltitude", Kind::Double},
    {"DateStamp", "Exif.GPSInfo.GPSDateStamp", Kind::String},
    {"Satellites", "Exif.GPSInfo.GPSSatellites", Kind::String},
    {"Status", "Exif.GPSInfo.GPSStatus", Kind::String},
    {"MeasureMode", "Exif.GPSInfo.GPSMeasureMode", Kind::String},
    {"DOP", "Exif.GPSInfo.GPSDOP", Kind::Double},
    {"SpeedRef", "Exif.GPSInfo.GPSSpeedRef", Kind::String},
    {"Speed", "Exif.GPSInfo.GPSSpeed", Kind::Double},
    {"TrackRef", "Exif.GPSInfo.GPSTrackRef", Kind::String},
    {"Track", "Exif.GPSInfo.GPSTrack", Kind::Double},
    {"ImgDirectionRef", "Exif.GPSInfo.GPSImgDirectionRef", Kind::String},
    {"ImgDirection", "Exif.GPSInfo.GPSImgDirection", Kind::Double},
    {"MapDatum", "Exif.GPSInfo.GPSMapDatum", Kind::String},
    {"DestBearingRef", "Exif.GPSInfo.GPSDestBearingRef", Kind::String},
    {"DestBearing", "Exif.GPSInfo.GPSDestBearing", Kind::Double},
    {"HPositioningError", "Exif.GPSInfo.GPSHPositioningError", Kind::Double},
};

// Component i of a value as a double, with NaN for a rational whose denominator is zero. Callers
// keep i below the value's count, and convert() tests for NaN before it uses the number.
double numberAt(const Exiv2::Value& value, long i)
{
    const Exiv2::TypeId type = value.typeId();
    if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
        // Dividing as doubles keeps the fraction: an exposure time of 1/250 gives 0.004, where the
        // integer path at the end would give 0.
        const Exiv2::Rational r = value.toRational(i);
        // 0/0 is how files say "unknown" (a lens's unknown apertures).
        return r.second == 0 ? std::nan("") : double(r.first) / double(r.second);
    }
    if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble) {
        return double(value.toFloat(i));
    }
    return double(value.toLong(i));
}

// The bytes are read as UTF-8, and every zero character is dropped, not just a final one. A blank
// value comes out as an empty string, which convert() and the XMP readers treat as absent.
QString textOf(const Exiv2::Value& value)
{
    // Ascii values may carry their terminating zero and padding blanks.
    return QString::fromStdString(value.toString()).trimmed().remove(QChar(0));
}

// Turns an exiv2 value into the QVariant its Kind asks for. An invalid QVariant means there is
// nothing to report, and callers then leave the key out or try their next source.
QVariant convert(const Exiv2::Value& value, Kind kind)
{
    const long count = value.count();
    // The numeric scalars read component 0, which an empty value does not have. Text needs no such
    // guard, since an empty string already becomes an invalid QVariant below.
    if (count == 0 && kind != Kind::String) {
        return {};
    }
    switch (kind) {
    case Kind::Int: {
        const double number = numberAt(value, 0);
        // The test has to come before lround, which has no meaningful result for NaN. Rounding is
        // to the nearest integer, halves away from zero.
        return std::isfinite(number) ? QVariant(int(std::lround(number))) : QVariant();
    }
    case Kind::Double: {
        const double number = numberAt(value, 0);
        return std::isfinite(number) ? QVariant(number) : QVariant();
    }
    case Kind::String: {
        const QString text = textOf(value);
        // Blank text counts as missing, so a camera that fills a field with spaces does not hide a
        // usable value in a later source.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Kind::IntList: {
        QVariantList list;
        for (long i = 0; i < count; ++i) {
            const double number = numberAt(value, i);
            // An unknown entry becomes 0 rather than being skipped, so the entries after it keep
            // their index.
            list.append(std::isfinite(number) ? int(std::lround(number)) : 0);
        }
        return list;
    }
    case Kind::DoubleList: {
        QVariantList list;
        for (long i = 0; i < count; ++i) {
            // In a list, an unknown entry keeps its place as 0 (a lens's
            // unknown apertures).
            const double number = numberAt(value, i);
            list.append(std::isfinite(number) ? number : 0.0);
        }
        return list;
    }
    }
    // Reached only if kind holds none of the enumerators; each case above returns.
    return {};
}

// Looks up each row of a table and collects what the file has. N is deduced from the array, so
// rows can be added without keeping a count. A key that exiv2 does not recognise makes ExifKey
// throw, which leaves this function without a result and ends the collecting in groups().
template <size_t N> QVariantMap mapGroup(const Exiv2::ExifData& exif, const TagMapping (&table)[N])
{
    QVariantMap group;
    for (const TagMapping& tag : table) {
        const auto it = exif.findKey(Exiv2::ExifKey(tag.exivKey));
        if (it == exif.end()) {
            continue;
        }
        const QVariant v = convert(it->value(), tag.kind);
        // A tag that is present but blank or unknown is left out like a missing one, so readers of
        // the dictionary need only one check.
        if (v.isValid()) {
            group.insert(QString::fromLatin1(tag.name), v);
        }
    }
    return group;
}

// "24/1 105/1 0/0 0/0" (XMP text) as numbers; 0/0 counts as 0.
QVariantList parseRationalList(const QString& text)
{
    QVariantList list;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList fraction = part.split(QLatin1Char('/'));
        bool okNum = false;
        // Starts as true because a part without a slash has no denominator to parse: "5" counts as
        // 5/1.
        bool okDen = true;
        const double num = fraction.value(0).toDouble(&okNum);
        const double den = fraction.size() > 1 ? fraction.at(1).toDouble(&okDen) : 1.0;
        // One unreadable part discards the whole list. Skipping it would shift the later numbers
        // into the wrong positions, and callers check the list's length to decide whether to use
        // it.
        if (!okNum || !okDen) {
            return {};
        }
        // Any zero denominator gives 0, so the division never produces infinity or NaN.
        list.append(den == 0.0 ? 0.0 : num / den);
    }
    return list;
}

// Degrees, minutes, seconds as one number of degrees.
std::optional<double> degreesOf(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1) {
        return std::nullopt;
    }
    // The divisor runs through 1, 60 and 3600. For 48/1, 51/1, 2960/100 the sum is 48 + 51/60 +
    // 29.6/3600, about 48.8582.
    double degrees = 0.0;
    double scale = 1.0;
    // Files with only degrees, or degrees and minutes, work too; components past the third are
    // ignored.
    for (long i = 0; i < std::min(it->count(), 3L); ++i, scale *= 60.0) {
        degrees += numberAt(it->value(), i) / scale;
    }
    return degrees;
}

// "HH:mm:ss.ss" in UTC, as the image reader of the system writes it.
QString gpsTime(const Exiv2::ExifData& exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSTimeStamp"));
    // A time with a part missing is not guessed at; the empty string makes gpsGroup() leave the
    // key out.
    if (it == exif.end() || it->count() < 3) {
        return {};
    }
    // Hours and minutes are padded to two digits and seconds to five characters with two decimals,
    // so 9, 5 and 7.5 give "09:05:07.50".
    return QStringLiteral("%1:%2:%3")
        .arg(int(numberAt(it->value(), 0)), 2, 10, QLatin1Char('0'))
        .arg(int(numberAt(it->value(), 1)), 2, 10, QLatin1Char('0'))
        .arg(numberAt(it->value(), 2), 5, 'f', 2, QLatin1Char('0'));
}

} // namespace

// An empty string stands for both a missing property and a failed lookup. XmpKey throws for a
// namespace prefix exiv2 does not know, and catching that here lets callers move on to their next
// source.
QString ExifProperties::Impl::xmpText(const char* key) const
{
    try {
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        return it == xmp.end() ? QString() : textOf(it->value());
    } catch (const std::exception&) {
        return {};
    }
}

// Unlike xmpText(), this lets exiv2's exceptions through; groups() and orientation() catch them.
QVariant ExifProperties::Impl::exifValue(const char* key, Kind kind) const
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? QVariant() : convert(it->value(), kind);
}

QVariant ExifProperties::Impl::lensModel() const
{
    const QVariant fromExif = exifValue("Exif.Photo.LensModel", Kind::String);
    if (fromExif.isValid()) {
        return fromExif;
    }
    // XMP is asked only when EXIF names no lens, and the first non-empty text wins.
    for (const char* key : {"Xmp.aux.Lens", "Xmp.exifEX.LensModel"}) {
        const QString text = xmpText(key);
        if (!text.isEmpty()) {
            return text;
        }
    }
    return {};
}

// The lens's focal range and apertures: the EXIF lens specification, else the
// DNG, XMP or Nikon maker-note copies of the same four numbers.
QVariant ExifProperties::Impl::lensInfo() const
{
    for (const char* key :
         {"Exif.Photo.LensSpecification", "Exif.Image.LensInfo", "Exif.Nikon3.Lens"}) {
        const QVariant v = exifValue(key, Kind::DoubleList);
        // An absent tag gives an invalid QVariant, whose list is empty, so missing and malformed
        // specifications both fall through to the next key. Unknown apertures do not fail this
        // test, because convert() keeps them as zeros: 24/1 105/1 0/0 0/0 still has four entries.
        if (v.toList().size() == 4) {
            return v;
        }
    }
    const QVariantList fromXmp = parseRationalList(xmpText("Xmp.aux.LensInfo"));
    return fromXmp.size() == 4 ? QVariant(fromXmp) : QVariant();
}

// Merges lens and body details from EXIF and XMP. Where both can hold a value, EXIF is preferred.
QVariantMap ExifProperties::Impl::auxGroup() const
{
    QVariantMap aux;
    const auto put = [&aux](const char* name, const QVariant& v) {
        // The empty-string test is needed besides isValid(): xmpText() returns an empty QString
        // for a missing property, and wrapped in a QVariant that is valid.
        if (v.isValid() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
            aux.insert(QString::fromLatin1(name), v);
        }
    };
    put("LensModel", lensModel());
    put("LensInfo", lensInfo());
    QVariant lensSerial = exifValue("Exif.Photo.LensSerialNumber", Kind::String);
    put("LensSerialNumber",
        lensSerial.isValid() ? lensSerial : xmpText("Xmp.aux.LensSerialNumber"));
    QVariant bodySerial = exifValue("Exif.Photo.BodySerialNumber", Kind::String);
    put("SerialNumber", bodySerial.isValid() ? bodySerial : xmpText("Xmp.aux.SerialNumber"));
    bool ok = false;
    // toInt() sets ok to false for empty or non-numeric text, so a missing ID is left out instead
    // of being reported as 0.
    const int lensId = xmpText("Xmp.aux.LensID").toInt(&ok);
    put("LensID", ok ? QVariant(lensId) : QVariant());
    const int imageNumber = xmpText("Xmp.aux.ImageNumber").toInt(&ok);
    put("ImageNumber", ok ? QVariant(imageNumber) : QVariant());
    put("Firmware", xmpText("Xmp.aux.Firmware"));
    put("OwnerName", xmpText("Xmp.aux.OwnerName"));
    const QVariantList flash = parseRationalList(xmpText("Xmp.aux.FlashCompensation"));
    // The value is a single rational, for example "-1/2" for -0.5. No text, or a list of another
    // length, gives no entry.
    put("FlashCompensation", flash.size() == 1 ? flash.first() : QVariant());
    return aux;
}

QVariantMap ExifProperties::Impl::gpsGroup() const
{
    QVariantMap gps = mapGroup(exif, kGpsTags);
    // The condition tests whether a value exists, not whether it is non-zero, so a position on the
    // equator is kept. The number carries no sign for the hemisphere: 33.5 degrees south is
    // Latitude 33.5 with LatitudeRef "S".
    if (const auto latitude = degreesOf(exif, "Exif.GPSInfo.GPSLatitude")) {
        gps.insert(QStringLiteral("Latitude"), *latitude);
    }
    if (const auto longitude = degreesOf(exif, "Exif.GPSInfo.GPSLongitude")) {
        gps.insert(QStringLiteral("Longitude"), *longitude);
    }
    const QString time = gpsTime(exif);
    if (!time.isEmpty()) {
        gps.insert(QStringLiteral("TimeStamp"), time);
    }
    return gps;
}

// Reads all metadata up front, so the accessors never touch the file again. An exception while
// reading is not passed on: it leaves isValid() false and its text in errorString().
ExifProperties::ExifProperties(const QString& path) : mImpl(std::make_unique<Impl>())
{
    // Must stay ahead of the first exiv2 call below, since BMFF support and the XMP toolkit are
    // set up there.
    initialiseExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        // Copied, because the image object is destroyed at the end of this block.
        mImpl->exif = image->exifData();
        mImpl->xmp = image->xmpData();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            // This constructor copies the bytes; the buffer itself belongs to the image and goes
            // with it.
            mImpl->icc = QByteArray(reinterpret_cast<const char*>(icc->pData_), int(icc->size_));
        }
        // Set last, so a file that fails halfway is never reported as valid. A readable file
        // without any metadata is valid, with empty results.
        mImpl->valid = true;
    } catch (const std::exception& e) {
        mImpl->error = QString::fromLocal8Bit(e.what());
    }
}

// Defined here, where Impl is a complete type, because destroying the pointer to it requires that.
ExifProperties::~ExifProperties() = default;

bool ExifProperties::isValid() const
{
    return mImpl->valid;
}

QString ExifProperties::errorString() const
{
    return mImpl->error;
}

// Builds the dictionary of groups anew on each call. Empty groups are left out, so a group that is
// present has at least one entry.
QVariantMap ExifProperties::groups() const
{
    QVariantMap result;
    const auto put = [&result](const char* name, const QVariantMap& group) {
        if (!group.isEmpty()) {
            result.insert(QString::fromLatin1(name), group);
        }
    };
    // The result lives outside the try block, so an exception in one group costs that group and
    // the ones after it, but not those already put.
    try {
        put("{TIFF}", mapGroup(mImpl->exif, kTiffTags));
        put("{Exif}", mapGroup(mImpl->exif, kExifTags));
        put("{ExifAux}", mImpl->auxGroup());
        put("{GPS}", mImpl->gpsGroup());
    } catch (const std::exception&) {
        // A value exiv2 cannot convert leaves the groups it had finished.
    }
    return result;
}

// EXIF wins over XMP, and the number is returned as stored. No value means that neither source had
// a readable one or that exiv2 threw on the way, which callers can tell apart from a stored 1.
std::optional<int> ExifProperties::orientation() const
{
    try {
        const QVariant v = mImpl->exifValue("Exif.Image.Orientation", Kind::Int);
        if (v.isValid()) {
            return v.toInt();
        }
        bool ok = false;
        const int fromXmp = mImpl->xmpText("Xmp.tiff.Orientation").toInt(&ok);
        if (ok) {
            return fromXmp;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Empty both when the file has no profile and when reading it failed; isValid() tells the two
// apart.
QByteArray ExifProperties::iccProfile() const
{
    return mImpl->icc;
}

} // namespace kalvio
