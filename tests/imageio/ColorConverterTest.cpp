// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ColorConverter.h"
#include "ImageSourceTestSupport.h"
#include "imageio/IccProfile.h"

#include <QColorSpace>
#include <array>
#include <cmath>
#include <functional>
#include <lcms2.h>
#include <thread>
#include <vector>

using namespace kalvio;
using kalvio::test::convert;

namespace
{

// An independent reference for matrix profiles: RGB to XYZ from the colour
// space's published primaries and D65 white, then XYZ to sRGB.
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 mul(const Mat3& m, const Vec3& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 inverse(const Mat3& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    }
    return r;
}

Mat3 rgbToXyz(double rx, double ry, double gx, double gy, double bx, double by)
{
    const auto column = [](double x, double y) {
        return Vec3{x / y, 1.0, (1 - x - y) / y};
    };
    const Vec3 r = column(rx, ry), g = column(gx, gy), b = column(bx, by);
    const Mat3 m{Vec3{r[0], g[0], b[0]}, Vec3{r[1], g[1], b[1]}, Vec3{r[2], g[2], b[2]}};
    const Vec3 s = mul(inverse(m), column(0.3127, 0.3290));
    Mat3 out{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i][j] = m[i][j] * s[j];
        }
    }
    return out;
}

double srgbDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double srgbEncode(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

constexpr double kAdobeGamma = 563.0 / 256.0; // as the profile stores 2.2

struct MatrixSpace {
    Mat3 toXyz;
    std::function<double(double)> decode;
};

MatrixSpace adobeRgb()
{
    return {rgbToXyz(0.64, 0.33, 0.21, 0.71, 0.15, 0.06), [](double v) {
                return std::pow(v, kAdobeGamma);
            }};
}

MatrixSpace displayP3()
{
    return {rgbToXyz(0.680, 0.320, 0.265, 0.690, 0.150, 0.060), srgbDecode};
}

// Source values in 0..1, result in 0..255.
Vec3 referenceToSrgb(const MatrixSpace& space, const Vec3& rgb)
{
    static const Mat3 fromXyz = inverse(rgbToXyz(0.64, 0.33, 0.30, 0.60, 0.15, 0.06));
    const Vec3 linear{space.decode(rgb[0]), space.decode(rgb[1]), space.decode(rgb[2])};
    const Vec3 srgb = mul(fromXyz, mul(space.toXyz, linear));
    return {255 * srgbEncode(srgb[0]), 255 * srgbEncode(srgb[1]), 255 * srgbEncode(srgb[2])};
}

Vec3 valuesAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.redF(), c.greenF(), c.blueF()};
}

struct Comparison {
    double worst = 0; // largest difference from the reference, in 8-bit levels
    int moved = 0;    // samples the conversion must move by more than 8 levels
    int samples = 0;
};

// Compares every 11th pixel of the converted picture with reference(x, y).
Comparison compare(const QImage& converted, const QImage& source,
                   const std::function<Vec3(int, int)>& reference)
{
    Comparison c;
    for (int y = 0; y < converted.height(); y += 11) {
        for (int x = 0; x < converted.width(); x += 11) {
            const Vec3 ref = reference(x, y);
            const Vec3 got = valuesAt(converted, x, y);
            const Vec3 before = valuesAt(source, x, y);
            for (int i = 0; i < 3; ++i) {
                c.worst = std::max(c.worst, std::abs(255 * got[i] - ref[i]));
                c.moved += std::abs(255 * before[i] - ref[i]) > 8 ? 1 : 0;
            }
            ++c.samples;
        }
    }
    return c;
}

} // namespace

// Stated tolerance: 3 levels of 8 bits. The profiles store their primaries
// as D50-adapted 16.16 fixed-point numbers and Qt's transforms go through
// 12-bit tables, each good for about one level; the photo's own 8 bits add
// rounding on both sides.
TEST(ColorConverter, MatrixProfilesMatchTheirPublishedPrimaries)
{
    KALVIO_REQUIRE_PHOTOS();
    const std::pair<const char*, MatrixSpace> cases[] = {
        {"canon_eos_50d_adobe_rgb.jpg", adobeRgb()},
        {"tiff_16bit_adobe_rgb_fuji_xt2.tiff", adobeRgb()},
        {"nikon_d800e_display_p3.jpg", displayP3()},
        {"heic_iphone7.heic", displayP3()},
    };
    for (const auto& [file, space] : cases) {
        SCOPED_TRACE(file);
        const DecodedImage decoded = test::decodePhoto(file);
        ASSERT_FALSE(decoded.image.isNull());
        const QImage before = decoded.image.copy();
        const QImage out = convert(decoded);
        ASSERT_EQ(out.size(), decoded.image.size());
        EXPECT_EQ(out.depth(), decoded.image.depth()); // 16-bit stays 16-bit
        const Comparison c = compare(out, decoded.image, [&, &space = space](int x, int y) {
            return referenceToSrgb(space, valuesAt(decoded.image, x, y));
        });
        EXPECT_LE(c.worst, 3.0);
        EXPECT_GT(c.moved, c.samples / 50) << "the photo hardly differs from sRGB: weak test";
        EXPECT_EQ(decoded.image, before) << "the caller's copy must stay untouched";
    }
}

// Gray Gamma 2.2 is a pure power curve with the D50 white that sRGB maps to
// its own white: grey v becomes sRGB grey encode((v/255)^2.2).
TEST(ColorConverter, GreyWithAProfileBecomesEqualChannelsThroughItsCurve)
{
    KALVIO_REQUIRE_PHOTOS();
    const DecodedImage decoded = test::decodePhoto("greyscale_concert.jpg");
    ASSERT_EQ(decoded.image.format(), QImage::Format_Grayscale8);
    const QImage out = convert(decoded);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    const Comparison c = compare(out, decoded.image, [&](int x, int y) {
        const double v = qGray(decoded.image.pixel(x, y)) / 255.0;
        const double s = 255 * srgbEncode(std::pow(v, kAdobeGamma));
        return Vec3{s, s, s};
    });
    EXPECT_LE(c.worst, 2.0);
    EXPECT_GT(c.moved, 0);
    for (int x = 0; x < out.width(); x += 5) {
        const QRgb p = out.pixel(x, out.height() / 2);
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qAlpha(p) == 255);
    }
}

namespace
{

// Little CMS on single pixels in floating point, without optimisation: an
// independent path through the same profile.
struct FloatCmykReference {
    cmsHTRANSFORM transform = nullptr;

    explicit FloatCmykReference(const QByteArray& icc)
    {
        cmsHPROFILE in = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        cmsHPROFILE out = cmsCreate_sRGBProfile();
        transform =
            cmsCreateTransform(in, TYPE_CMYK_DBL, out, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
        cmsCloseProfile(in);
        cmsCloseProfile(out);
    }
    ~FloatCmykReference() { cmsDeleteTransform(transform); }

    Vec3 operator()(const uchar* cmyk) const
    {
        const double in[4] = {cmyk[0] * 100 / 255.0, cmyk[1] * 100 / 255.0, cmyk[2] * 100 / 255.0,
                              cmyk[3] * 100 / 255.0};
        double out[3] = {};
        cmsDoTransform(transform, in, out, 1);
        return {255 * out[0], 255 * out[1], 255 * out[2]};
    }
};

} // namespace

TEST(ColorConverter, CmykGoesThroughItsProfile)
{
    KALVIO_REQUIRE_PHOTOS();
    const DecodedImage decoded = test::decodePhoto("cmyk_canon_300d.jpg");
    ASSERT_EQ(decoded.model, ColorModel::CMYK);
    const FloatCmykReference reference(decoded.iccProfile);
    ASSERT_NE(reference.transform, nullptr);
    const QImage out = convert(decoded);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    const Comparison c = compare(
        out, out, [&](int x, int y) { return reference(decoded.image.constScanLine(y) + 4 * x); });
    // The 8-bit transform interpolates the profile's tables on a coarser grid.
    EXPECT_LE(c.worst, 3.0);

    // Qt reads the same file with the plain ink formula; an inverted reading
    // of Adobe's CMYK would be a negative, far from it on average.
    const QImage qt =
        QImage(test::photoPath("cmyk_canon_300d.jpg")).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            sum += std::abs(qGray(out.pixel(x, y)) - qGray(qt.pixel(x, y)));
        }
    }
    EXPECT_LT(sum / (out.width() * out.height()), 30.0);
}

// A profile whose curves cannot be read (a damaged file) is never a crash and
// never the loss of the photo: a warning.
TEST(ColorConverter, AProfileThatCannotBeAppliedIsPassedOverWithAWarning)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(srgb, nullptr, &size);
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    cmsSaveProfileToMem(srgb, icc.data(), &size);
    cmsCloseProfile(srgb);
    for (const char* curve : {"para", "curv"}) {
        icc.replace(curve, "junk");
    }
    const IccProfile profile(icc);
    ASSERT_EQ(profile.model(), ColorModel::RGB);
    for (int round = 0; round < 2; ++round) { // the second one meets the cache
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::gray);
        DecodedImage decoded{image, 4, 4, kAlphaNone, ColorModel::RGB, 3, icc, {}};
        QString error;
        QString warning;
        // The photo is not lost over its profile: its colours are read as
        // sRGB's, as a photo without a profile's are, and it is said.
        const QImage srgb = ColorConverter::toSrgb(decoded, &error, &warning);
        ASSERT_FALSE(srgb.isNull()) << error.toStdString();
        EXPECT_EQ(srgb.pixel(2, 2), QColor(Qt::gray).rgb());
        EXPECT_TRUE(warning.contains(QStringLiteral("cannot be applied"))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QStringLiteral("read as sRGB"))) << warning.toStdString();
    }
    // The same for a grey photo: its samples read as sRGB grey.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number greySize = 0;
    cmsSaveProfileToMem(grey, nullptr, &greySize);
    QByteArray greyIcc(qsizetype(greySize), Qt::Uninitialized);
    cmsSaveProfileToMem(grey, greyIcc.data(), &greySize);
    cmsCloseProfile(grey);
    for (const char* curve : {"para", "curv"}) {
        greyIcc.replace(curve, "junk");
    }
    ASSERT_EQ(IccProfile(greyIcc).model(), ColorModel::Gray);
    QImage samples(4, 4, QImage::Format_Grayscale8);
    samples.fill(100);
    QString error;
    QString warning;
    const QImage fromGrey = ColorConverter::toSrgb(
        DecodedImage{samples, 4, 4, kAlphaNone, ColorModel::Gray, 1, greyIcc, {}}, &error,
        &warning);
    ASSERT_FALSE(fromGrey.isNull()) << error.toStdString();
    EXPECT_EQ(qRed(fromGrey.pixel(1, 1)), 100);
    EXPECT_TRUE(warning.contains(QStringLiteral("read as sRGB"))) << warning.toStdString();
}

// Photos of one batch share the profile's transform, on several threads at
// once; each must still come out exactly as it does alone.
TEST(ColorConverter, ConcurrentConversionsWithOneProfileMatchASingleOne)
{
    KALVIO_REQUIRE_PHOTOS();
    const DecodedImage decoded = test::decodePhoto("cmyk_canon_300d.jpg");
    ASSERT_EQ(decoded.model, ColorModel::CMYK);
    const auto convertCopy = [&decoded] {
        DecodedImage copy = decoded;
        copy.image = decoded.image.copy();
        QString error;
        return ColorConverter::toSrgb(std::move(copy), &error);
    };
    const QImage alone = convertCopy();
    ASSERT_FALSE(alone.isNull());
    std::vector<QImage> results(4);
    std::vector<std::thread> threads;
    for (QImage& result : results) {
        threads.emplace_back([&result, &convertCopy] {
            for (int i = 0; i < 3; ++i) {
                result = convertCopy();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const QImage& result : results) {
        EXPECT_EQ(result, alone);
    }
}

namespace
{

// A table-based RGB profile (A2B0 lookup only, no primaries) sampled from
// Adobe RGB, as some cameras and scanners write them.
int sampleAdobe(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    cmsDoTransform(cargo, in, out, 1);
    return 1;
}

QByteArray tableBasedAdobeRgb()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, kAdobeGamma);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE matrix = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(matrix, TYPE_RGB_16, lab, TYPE_Lab_16,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);

    cmsHPROFILE table = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(table, 4.3);
    cmsSetDeviceClass(table, cmsSigInputClass);
    cmsSetColorSpace(table, cmsSigRgbData);
    cmsSetPCS(table, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 65, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampleAdobe, toLab, 0);
    // A-curves, table, B-curves: the shape an lutAtoB tag must have.
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(table, cmsSigAToB0Tag, lut);
    cmsWriteTag(table, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Table Adobe RGB");
    cmsWriteTag(table, cmsSigProfileDescriptionTag, description);

    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(table, nullptr, &size);
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    cmsSaveProfileToMem(table, icc.data(), &size);

    cmsMLUfree(description);
    cmsPipelineFree(lut);
    cmsCloseProfile(table);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(matrix);
    cmsFreeToneCurve(gamma);
    return icc;
}

// Saturated and dark colours, where a wrong conversion shows most; with
// inGamut only colours that Adobe RGB and sRGB share, so that no clipping
// (which a table does differently from a matrix) enters the comparison.
QImage colourChart(QImage::Format format, bool inGamut = false)
{
    QImage image(8, 8, format);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const QColor wide(x * 36, 255 - y * 36, (x * y * 9) % 256, 255 - x * 20);
            const QColor shared(60 + x * 20, 200 - y * 20, 60 + (x * y * 3) % 140, 255 - x * 20);
            image.setPixelColor(x, y, inGamut ? shared : wide);
        }
    }
    return image;
}

} // namespace

TEST(ColorConverter, TableBasedProfilesGoThroughLittleCms)
{
    const QByteArray icc = tableBasedAdobeRgb();
    const IccProfile profile(icc);
    ASSERT_TRUE(profile.isValid());
    ASSERT_FALSE(profile.isMatrixShaper());
    EXPECT_EQ(profile.description(), "Table Adobe RGB");
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGBA64}) {
        SCOPED_TRACE(format);
        DecodedImage decoded{colourChart(format, true), 8, 8,   kAlphaLast,
                             ColorModel::RGB,           3, icc, {}};
        const QImage out = convert(decoded);
        EXPECT_EQ(out.format(), format);
        double worst = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const Vec3 ref = referenceToSrgb(adobeRgb(), valuesAt(decoded.image, x, y));
                const Vec3 got = valuesAt(out, x, y);
                for (int i = 0; i < 3; ++i) {
                    worst = std::max(worst, std::abs(255 * got[i] - ref[i]));
                }
                EXPECT_EQ(out.pixelColor(x, y).alpha(), decoded.image.pixelColor(x, y).alpha());
            }
        }
        // A 65-point table interpolated linearly: a little coarser than a matrix.
        EXPECT_LE(worst, 3.0);
    }
}

// The profile written into outputs must name sRGB for people and be sRGB for
// programs: pixels tagged with it come through the conversion unchanged,
// within 1 level (Qt's 12-bit transform tables).
TEST(IccProfile, TheProfileForOutputsIsSrgb)
{
    const QByteArray icc = IccProfile::srgb();
    const IccProfile profile(icc);
    ASSERT_TRUE(profile.isValid());
    EXPECT_EQ(profile.model(), ColorModel::RGB);
    EXPECT_TRUE(profile.isMatrixShaper());
    EXPECT_TRUE(profile.description().contains("sRGB")) << profile.description().toStdString();
    const QImage chart = colourChart(QImage::Format_RGB32);
    const QImage out = convert(DecodedImage{chart, 8, 8, kAlphaNone, ColorModel::RGB, 3, icc, {}});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const QRgb a = chart.pixel(x, y);
            const QRgb b = out.pixel(x, y);
            EXPECT_NEAR(qRed(b), qRed(a), 1);
            EXPECT_NEAR(qGreen(b), qGreen(a), 1);
            EXPECT_NEAR(qBlue(b), qBlue(a), 1);
        }
    }
}

TEST(ColorConverter, AlphaIsKeptAndNotPremultiplied)
{
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    DecodedImage decoded{
        colourChart(QImage::Format_ARGB32), 8, 8, kAlphaLast, ColorModel::RGB, 3, icc, {}};
    const QImage out = convert(decoded);
    EXPECT_EQ(out.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Vec3 ref = referenceToSrgb(adobeRgb(), valuesAt(decoded.image, x, y));
            EXPECT_NEAR(qRed(out.pixel(x, y)), ref[0], 3.0);
            EXPECT_EQ(qAlpha(out.pixel(x, y)), qAlpha(decoded.image.pixel(x, y)));
        }
    }
}

TEST(ColorConverter, WithoutAFittingProfileThePixelsAreTakenAsSrgb)
{
    const QByteArray grayProfile = [] {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(p, nullptr, &size);
        QByteArray icc(qsizetype(size), Qt::Uninitialized);
        cmsSaveProfileToMem(p, icc.data(), &size);
        cmsCloseProfile(p);
        cmsFreeToneCurve(curve);
        return icc;
    }();
    // No profile, a grey profile on RGB data, and garbage bytes as a profile.
    for (const QByteArray& icc : {QByteArray(), grayProfile, QByteArray("not a profile")}) {
        const QImage chart = colourChart(QImage::Format_RGB32);
        const QImage out =
            convert(DecodedImage{chart, 8, 8, kAlphaNone, ColorModel::RGB, 3, icc, {}});
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(out.pixel(x, y), chart.pixel(x, y));
            }
        }
    }
    QImage grey16(4, 1, QImage::Format_Grayscale16);
    for (int x = 0; x < 4; ++x) {
        reinterpret_cast<quint16*>(grey16.scanLine(0))[x] = quint16(x * 20000);
    }
    const QImage out = convert(DecodedImage{grey16, 4, 1, kAlphaNone, ColorModel::Gray, 1, {}, {}});
    EXPECT_EQ(out.depth(), 64);
    for (int x = 0; x < 4; ++x) {
        const QRgba64 p = out.pixelColor(x, 0).rgba64();
        EXPECT_EQ(p.red(), x * 20000);
        EXPECT_TRUE(p.red() == p.green() && p.green() == p.blue());
    }
}
