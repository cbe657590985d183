// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PictureInfoLines.h"
#include "ViewTestHelpers.h"
#include "views/PictureInfoView.h"
#include "views/PropertyLabel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kalvio;

namespace
{

// Only the exposure time and bias vary. The other values are fixed because the expected lines
// below spell them out. MaxApertureValue is an APEX figure, not an f-number: 3.0 stands for
// 2^(3.0/2) = 2.83, which the lines show as 2.8.
QVariantMap exifOf(double exposure, double bias)
{
    return {
        {"ISOSpeedRatings", QVariantList{400}},
        {"FNumber", 2.8},
        {"ExposureTime", exposure},
        {"ExposureBiasValue", bias},
        {"FocalLength", 50.0},
        {"MaxApertureValue", 3.0},
        {"FocalLenIn35mmFilm", 75},
    };
}

// The baseline the line tests start from. Each call builds a new map, so a test can remove or
// replace one group without affecting the others. Changing a value here changes the expected texts
// of several tests, among them the "75mm" that ZoomTexts looks for.
QVariantMap fullMetadata()
{
    return {
        {"PixelWidth", 5760},
        {"PixelHeight", 3840},
        {"Orientation", 1},
        {"{TIFF}", QVariantMap{{"Model", "Canon EOS 5D Mark III"}, {"Make", "Canon"}}},
        {"{Exif}", exifOf(0.004, -1.0 / 3)},
        {"{ExifAux}", QVariantMap{{"LensModel", "EF24-105mm f/4L IS USM"},
                                  {"LensInfo", QVariantList{24.0, 105.0, 0.0, 0.0}}}},
        {"{GPS}", QVariantMap{{"Latitude", 47.5}}},
    };
}

struct FractionCase {
    double value;
    // Upper bound for the denominator. A value too small for it falls to zero: 1/2000 gives 0/1
    // with a limit of 1000, while 1/8000 survives a limit of 10000.
    std::int64_t maxDenominator;
    const char* text;
};

class Fractions : public testing::TestWithParam<FractionCase>
{
};

TEST_P(Fractions, NearestWithinDenominator)
{
    const FractionCase& c = GetParam();
    EXPECT_EQ(PictureInfoView::rational(c.value, c.maxDenominator).toStdString(), c.text)
        << c.value;
}

// The expected text is the last continued-fraction step that fits the limit, not the closest of
// all fractions. For pi the steps run 3/1, 22/7, 333/106, 355/113, so limits 5, 100 and 1000 stop
// at 3/1, 22/7 and 355/113, although 16/5 is nearer to pi than 3/1. Whole numbers keep their "/1".
INSTANTIATE_TEST_SUITE_P(
    ExposureTimes, Fractions,
    testing::Values(FractionCase{0.004, 1000, "1/250"}, FractionCase{2.5, 1000, "5/2"},
                    FractionCase{30, 1000, "30/1"}, FractionCase{0.3, 1000, "3/10"},
                    FractionCase{0, 1000, "0/1"}, FractionCase{1.0 / 2000, 1000, "0/1"},
                    FractionCase{1.0 / 3, 1000, "1/3"}, FractionCase{1.0 / 8000, 10000, "1/8000"},
                    FractionCase{M_PI, 1000, "355/113"}, FractionCase{M_PI, 100, "22/7"},
                    FractionCase{M_PI, 5, "3/1"}));

// Values the continued fraction can't take apart end with the last fraction
// reached instead of overflowing.
INSTANTIATE_TEST_SUITE_P(Unusual, Fractions,
                         testing::Values(FractionCase{std::nan(""), 1000, "0/1"},
                                         FractionCase{std::numeric_limits<double>::infinity(), 1000,
                                                      "0/1"},
                                         FractionCase{1e300, 1000, "0/1"},
                                         FractionCase{1e15, 1000, "1000000000000000/1"}));

// With the limit at the largest 64-bit value, the bound no longer stops the expansion early, so
// the exact digits are left open and only the quotient is checked against pi.
TEST(Fractions, HugeDenominatorLimitStaysDefined)
{
    const QString text = PictureInfoView::rational(M_PI, std::numeric_limits<std::int64_t>::max());
    const QStringList parts = text.split('/');
    // Must stop the test on failure, since the next line indexes both parts.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_NEAR(parts[0].toDouble() / parts[1].toDouble(), M_PI, 1e-12);
}

struct NumberCase {
    // A QVariant, because metadata values arrive as integers, doubles or strings, and the text has
    // to come out right for each of them.
    QVariant value;
    const char* text;
};

class NumberTexts : public testing::TestWithParam<NumberCase>
{
};

TEST_P(NumberTexts, ShortestPlainForm)
{
    EXPECT_EQ(PictureInfoLines::numberText(GetParam().value).toStdString(), GetParam().text);
}

// A double that came from a 32-bit float gets the float's short digits: double(5.6f) is about
// 5.5999999, yet reads "5.6". The sum 0.1 + 0.2 is no such float, so it keeps all the digits
// needed to tell it from 0.3. Strings pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Values, NumberTexts,
                         testing::Values(NumberCase{100, "100"}, NumberCase{4.0, "4"},
                                         NumberCase{2.8, "2.8"}, NumberCase{41.0 / 10, "4.1"},
                                         NumberCase{0.1 + 0.2, "0.30000000000000004"},
                                         NumberCase{-2.0, "-2"}, NumberCase{QVariant(7u), "7"},
                                         // Stored as 32-bit floats: shown as written.
                                         NumberCase{double(5.6f), "5.6"},
                                         NumberCase{double(1.54f), "1.54"},
                                         NumberCase{QString("f/2"), "f/2"}));

// The compare view tests have a different struct of this name. Both sit in unnamed namespaces,
// which keeps the two types apart when the tests are linked into one program.
struct LabelCase {
    const char* key;
    const char* label;
};

class PropertyLabels : public testing::TestWithParam<LabelCase>
{
};

TEST_P(PropertyLabels, FromTagTablesOrTheKey)
{
    EXPECT_EQ(propertyLabel(GetParam().key).toStdString(), GetParam().label);
}

// Labels are more than the key split at its capitals: "FocalLen" becomes "Focal Length". A key
// without a label, including a group name such as "{Exif}", comes back as it is.
INSTANTIATE_TEST_SUITE_P(
    Keys, PropertyLabels,
    testing::Values(LabelCase{"Model", "Model"}, LabelCase{"LensModel", "Lens Model"},
                    LabelCase{"MaxApertureValue", "Max Aperture Value"},
                    LabelCase{"FocalLenIn35mmFilm", "Focal Length In 35mm Film"},
                    LabelCase{"NoSuchProperty", "NoSuchProperty"}, LabelCase{"{Exif}", "{Exif}"}));

// Spacing is part of what is checked. The long lines part their pieces with two spaces, while
// line1short has three after the ISO value and one before the exposure time. The short second line
// drops the focal length and the zoom range.
TEST(PictureInfoLines, FullMetadataGivesThreeLinesAndShortForms)
{
    const PictureInfoLines lines = PictureInfoLines::build(fullMetadata());
    EXPECT_EQ(lines.line1, QString::fromUtf8("ISO 400  \u0192/2.8  1/250  -1/3 EV  50mm  "
                                             "Max Aperture Value: \u0192/2.8"));
    EXPECT_EQ(lines.line2, QString("Model: Canon EOS 5D Mark III  Lens Model: EF24-105mm f/4L IS "
                                   "USM  Focal Length In 35mm Film: 75mm  (24mm - 105mm Zoom)"));
    EXPECT_EQ(lines.line3, QString("5760 x 3840"));
    EXPECT_EQ(lines.line1short, QString::fromUtf8("ISO 400   \u0192/2.8 1/250"));
    EXPECT_EQ(lines.line2short,
              QString("Model: Canon EOS 5D Mark III  Lens Model: EF24-105mm f/4L IS USM"));
}

// Without the Exif group the lens model is left out too, although "{ExifAux}" is still there. The
// short form keeps its two spaces while line1 is empty. An Exif group that is present but empty
// gives another result, see EmptyExif below.
TEST(PictureInfoLines, WithoutExifLineOneIsEmptyAndLineTwoTheModel)
{
    QVariantMap metadata = fullMetadata();
    metadata.remove("{Exif}");
    const PictureInfoLines lines = PictureInfoLines::build(metadata);
    EXPECT_EQ(lines.line1, QString());
    EXPECT_EQ(lines.line2, QString("Model: Canon EOS 5D Mark III"));
    EXPECT_EQ(lines.line3, QString("5760 x 3840"));
    EXPECT_EQ(lines.line1short, QString("  "));
}

// Line two needs both groups: without the auxiliary one, the 35mm focal length from "{Exif}" goes
// as well. The short form still ends in its separator.
TEST(PictureInfoLines, WithoutAuxiliaryExifLineTwoIsTheModelAlone)
{
    QVariantMap metadata = fullMetadata();
    metadata.remove("{ExifAux}");
    const PictureInfoLines lines = PictureInfoLines::build(metadata);
    EXPECT_EQ(lines.line2, QString("Model: Canon EOS 5D Mark III"));
    EXPECT_EQ(lines.line2short, QString("Model: Canon EOS 5D Mark III  "));
    EXPECT_FALSE(lines.line1.isEmpty());
}

// Compensation in the steps cameras set it in, the f-number an APEX
// aperture stands for, and the size a portrait is seen at.
TEST(PictureInfoLines, FiguresAsPhotographersReadThem)
{
    // Values close to a third, a half or a whole step snap to it, so -1.333 reads "-1 1/3 EV". 0.7
    // is 0.033 away from 2/3, too far to snap, and stays a decimal. -0.01 counts as no
    // compensation and gives an empty text.
    const std::pair<double, const char*> biases[] = {
        {-0.333, "-1/3 EV"}, {-0.667, "-2/3 EV"},  {1.0, "+1 EV"},   {-1.333, "-1 1/3 EV"},
        {0.5, "+1/2 EV"},    {2.0 / 3, "+2/3 EV"}, {0.7, "+0.7 EV"}, {0.0, ""},
        {-0.01, ""},         {-3.0, "-3 EV"},
    };
    for (const auto& [ev, text] : biases) {
        EXPECT_EQ(PictureInfoLines::exposureSteps(ev).toStdString(), text) << ev;
    }
    // The f-number is 2^(apex/2), given as the nominal stop: apex 5.0 computes to 5.657, which
    // plain rounding would turn into 5.7, but cameras mark that stop 5.6.
    const std::pair<double, const char*> apertures[] = {
        {3.0, "2.8"}, {4.0, "4"}, {4.970854, "5.6"}, {1.0, "1.4"}, {5.0, "5.6"}, {2.97, "2.8"},
    };
    for (const auto& [apex, text] : apertures) {
        EXPECT_EQ(PictureInfoLines::apertureFromApex(apex).toStdString(), text) << apex;
    }
    // Orientations 6 and 8 are quarter turns, so width and height swap. 3 is a half turn and
    // leaves them as stored.
    for (const auto& [orientation, size] :
         {std::pair{1, "4928 x 3264"}, std::pair{6, "3264 x 4928"}, std::pair{8, "3264 x 4928"},
          std::pair{3, "4928 x 3264"}}) {
        const PictureInfoLines lines = PictureInfoLines::build(
            {{"PixelWidth", 4928}, {"PixelHeight", 3264}, {"Orientation", orientation}});
        EXPECT_EQ(lines.line3.toStdString(), size) << orientation;
    }
}

TEST(PictureInfoLines, NothingButSizeGivesOnlyTheSizeLine)
{
    const PictureInfoLines lines = PictureInfoLines::build({{"PixelWidth", 8}, {"PixelHeight", 6}});
    EXPECT_EQ(lines.line1, QString());
    EXPECT_EQ(lines.line2, QString());
    EXPECT_EQ(lines.line3, QString("8 x 6"));
}

struct ZoomCase {
    const char* name;
    QVariant lensInfo;
    const char* tail;
};

class ZoomTexts : public testing::TestWithParam<ZoomCase>
{
};

TEST_P(ZoomTexts, EndLineTwo)
{
    QVariantMap metadata = fullMetadata();
    // toMap() returns a copy, so the changed group has to be put back into the metadata below to
    // have any effect.
    QVariantMap aux = metadata["{ExifAux}"].toMap();
    aux["LensInfo"] = GetParam().lensInfo;
    metadata["{ExifAux}"] = aux;
    const QString line2 = PictureInfoLines::build(metadata).line2;
    // The focal length and its separator are part of the match, so an empty tail is a real check:
    // the line must end right after "75mm  ", with no zoom text following.
    EXPECT_TRUE(line2.endsWith(QString("75mm  ") + GetParam().tail)) << line2.toStdString();
}

// A range needs a list with two different ends. Equal ends mean a fixed lens, and a short list or
// a bare number gives no text. Ends are shown with at most one decimal, so 1.5399999618512084
// becomes 1.5 while 55.5 stays whole.
INSTANTIATE_TEST_SUITE_P(
    LensData, ZoomTexts,
    testing::Values(ZoomCase{"Zoom", QVariantList{24.0, 105.0, 4.0, 4.0}, "(24mm - 105mm Zoom)"},
                    ZoomCase{"FractionalZoom", QVariantList{18.0, 55.5}, "(18mm - 55.5mm Zoom)"},
                    ZoomCase{"PhoneZoom", QVariantList{1.5399999618512084, 6.0},
                             "(1.5mm - 6mm Zoom)"},
                    ZoomCase{"Prime", QVariantList{100.0, 100.0, 2.8, 2.8}, ""},
                    ZoomCase{"TooShort", QVariantList{24.0}, ""},
                    ZoomCase{"NotAList", QVariant(24.0), ""}),
    [](const testing::TestParamInfo<ZoomCase>& info) { return std::string(info.param.name); });

struct ExposureCase {
    const char* name;
    QVariantMap exif;
    const char* line1;
};

class ExposureLines : public testing::TestWithParam<ExposureCase>
{
};

TEST_P(ExposureLines, FormatEachPiece)
{
    QVariantMap metadata = fullMetadata();
    // Replaces the whole group, so nothing of the baseline's Exif values can slip into the
    // expected line.
    metadata["{Exif}"] = GetParam().exif;
    EXPECT_EQ(PictureInfoLines::build(metadata).line1.toStdString(), GetParam().line1);
}

// The bias is 0 here and in exifWith, so no EV piece appears and the expected lines differ only by
// the key under test.
QVariantMap exifWithout(const char* key)
{
    QVariantMap exif = exifOf(0.004, 0);
    exif.remove(key);
    return exif;
}

QVariantMap exifWith(const char* key, const QVariant& value)
{
    QVariantMap exif = exifOf(0.004, 0);
    exif[key] = value;
    return exif;
}

// A missing ISO or exposure time leaves its separators behind: the line then starts with two
// spaces, or has four between aperture and focal length. ISO counts only as a list, so a bare 400
// is treated like an empty one. A bias of zero and an absent bias read the same.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ExposureLines,
    testing::Values(
        ExposureCase{"ZeroBias", exifOf(0.004, 0),
                     "ISO 400  \u0192/2.8  1/250  50mm  Max Aperture Value: \u0192/2.8"},
        ExposureCase{"PositiveBias", exifOf(2.5, 0.7),
                     "ISO 400  \u0192/2.8  5/2  +0.7 EV  50mm  Max Aperture Value: \u0192/2.8"},
        ExposureCase{"NoBias", exifWithout("ExposureBiasValue"),
                     "ISO 400  \u0192/2.8  1/250  50mm  Max Aperture Value: \u0192/2.8"},
        ExposureCase{"EmptyIsoList", exifWith("ISOSpeedRatings", QVariantList{}),
                     "  \u0192/2.8  1/250  50mm  Max Aperture Value: \u0192/2.8"},
        ExposureCase{"IsoNotAList", exifWith("ISOSpeedRatings", 400),
                     "  \u0192/2.8  1/250  50mm  Max Aperture Value: \u0192/2.8"},
        ExposureCase{"NoExposureTime", exifWithout("ExposureTime"),
                     "ISO 400  \u0192/2.8    50mm  Max Aperture Value: \u0192/2.8"},
        ExposureCase{"ApexApertureAsStored", exifWith("MaxApertureValue", 4.970854),
                     "ISO 400  \u0192/2.8  1/250  50mm  Max Aperture Value: \u0192/5.6"},
        ExposureCase{"EmptyExif", QVariantMap{}, "  "}),
    [](const testing::TestParamInfo<ExposureCase>& info) { return std::string(info.param.name); });

} // namespace

// What the file does not state (0, which EXIF writers use for "unknown", or
// 0/0) leaves its piece out instead of showing "ISO 0 ƒ/0 0/1 0mm".
TEST(PictureInfoLines, UnknownValuesLeaveTheirPiecesOut)
{
    QVariantMap metadata = fullMetadata();
    metadata.insert("{Exif}", QVariantMap{{"ISOSpeedRatings", QVariantList{0}},
                                          {"FNumber", 0.0},
                                          {"ExposureTime", 0.0},
                                          {"ExposureBiasValue", 0.0},
                                          {"FocalLength", 0.0},
                                          {"MaxApertureValue", 0.0}});
    // The lower end of the range is an invalid QVariant, so the known 105 alone must not produce a
    // zoom text.
    metadata.insert("{ExifAux}", QVariantMap{{"LensModel", "EF24-105mm f/4L IS USM"},
                                             {"LensInfo", QVariantList{QVariant(), 105.0}}});
    const PictureInfoLines lines = PictureInfoLines::build(metadata);
    // Searched as fragments, so leftover separators don't matter. The lens name can't trigger a
    // false match: it has a plain "f/" rather than "ƒ/", and its "105mm" does not contain "0mm".
    for (const char* piece : {"ISO", "\u0192/", "0/1", "0mm", "0.000", "Zoom"}) {
        EXPECT_FALSE(lines.line1.contains(QString::fromUtf8(piece)) ||
                     lines.line2.contains(QString::fromUtf8(piece)))
            << piece << " in " << lines.line1.toStdString() << " / " << lines.line2.toStdString();
    }
    EXPECT_FALSE(lines.line1.contains("EV")) << "no compensation is nothing to say";
    // Guards against passing for the wrong reason: empty lines would satisfy all the checks above,
    // so a known piece must still be there.
    EXPECT_TRUE(lines.line2.contains("Canon EOS 5D Mark III"));
}
