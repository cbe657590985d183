// SPDX-License-Identifier: GPL-3.0-or-later
// A BMP's rows may be stored bottom up (the usual) or top down (a negative
// height), plain or run-length encoded: each decodes to the same picture.
#include "ImageSourceTestSupport.h"

#include <QFile>
#include <QtEndian>

using namespace kalvio;

namespace
{

// Encodes one small two-colour picture as four palette BMPs, bottom up and top down, each plain
// and run-length encoded, and checks every decoded pixel. colourAt() defines the picture for both
// sides: bmp() writes from it and the test compares with it.
constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr int kWhiteRows = 5; // at the top, so that a picture upside down shows

// 0: red, 1: white.
int colourAt(int x, int y)
{
    // The condition groups before the ?: so (0, 4) is white, (0, 5) is red and (20, 5) is white.
    return y < kWhiteRows || x >= kWidth / 2 ? 1 : 0;
}

QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

QByteArray le16(qint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<qint16>(v, b.data());
    return b;
}

QByteArray bmp(bool topDown, bool rle)
{
    QByteArray data;
    for (int i = 0; i < kHeight; ++i) {
        // Row i in storage order: bottom up, i = 0 is picture row 29.
        const int y = topDown ? i : kHeight - 1 - i;
        if (rle) {
            // Runs of one colour: the two halves, or one white run.
            if (colourAt(0, y) == colourAt(kWidth - 1, y)) {
                // Comparing the two ends is enough, as a row changes colour at most once. Row 0
                // becomes the single run (40, 1), row 5 the runs (20, 0) and (20, 1).
                data += char(kWidth);
                data += char(colourAt(0, y));
            } else {
                data += char(kWidth / 2);
                data += char(0);
                data += char(kWidth - kWidth / 2);
                data += char(1);
            }
            // The length is given because the text alone would end at its first zero byte.
            data += QByteArray("\x00\x00", 2); // end of line
        } else {
            QByteArray row;
            for (int x = 0; x < kWidth; ++x) {
                row += char(colourAt(x, y));
            }
            // Plain rows are padded to a multiple of four bytes. The outer % 4 turns a padding of
            // 4 into 0, as for this width of 40.
            data += row + QByteArray((4 - row.size() % 4) % 4, '\0');
        }
    }
    if (rle) {
        data += QByteArray("\x00\x01", 2); // end of picture
    }
    // Entries are stored blue, green, red, zero, so index 0 is the red the test expects.
    const QByteArray palette("\x28\x28\xc8\x00\xff\xff\xff\x00", 8);
    QByteArray info = le32(40) + le32(kWidth) + le32(topDown ? -kHeight : kHeight) + le16(1) +
                      le16(8) + le32(rle ? 1 : 0) + le32(qint32(data.size())) + le32(2835) +
                      le32(2835) + le32(2) + le32(2);
    // 14 + 40 + 8 = 62, where the pixel data starts.
    const qint32 offset = 14 + qint32(info.size()) + qint32(palette.size());
    return QByteArray("BM") + le32(offset + qint32(data.size())) + le32(0) + le32(offset) + info +
           palette + data;
}

} // namespace

TEST(BmpLayouts, TopDownAndBottomUpDecodeAlike)
{
    test::TempDir tmp;
    for (const bool rle : {false, true}) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(topDown ? "top down" : "bottom up") + (rle ? ", RLE" : ""));
            const std::string path =
                tmp.file(std::string(topDown ? "top" : "bottom") + (rle ? "_rle" : "") + ".bmp");
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bmp(topDown, rle));
            // Closing flushes the buffered bytes, which the decoder needs as it opens the file by
            // path.
            file.close();
            const QImage rgb = test::decodeFileRgb(path, QSize(kWidth, kHeight));
            ASSERT_FALSE(rgb.isNull());
            // Counted, so that a wrong layout gives one failure instead of up to 1200.
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const QRgb want =
                        colourAt(x, y) == 0 ? qRgb(0xc8, 0x28, 0x28) : qRgb(255, 255, 255);
                    wrong += rgb.pixel(x, y) == want ? 0 : 1;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}
