// SPDX-License-Identifier: GPL-3.0-or-later
// Draws Kalvio's own icons. The ones the program carries in its resources are
// committed; to draw them again, build and run by hand:
//   g++ -std=c++20 -fPIC make-icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-icons
//   QT_QPA_PLATFORM=offscreen /tmp/make-icons resources/icons
// The build runs it with --hicolor to draw the application icon at every size
// the desktop's icon theme wants (DIR/NxN/apps/kalvio.png), so no size is
// scaled from another and none is committed.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace
{

// Every drawing works in a 100 × 100 unit square scaled to the image.
using Drawing = std::function<void(QPainter&)>;

// Paints icons from plain vector shapes and writes them as PNG files. render sets up a transparent
// square image and scales the painter, so that a drawing made in units comes out at whichever
// pixel size is asked for: at 32 pixels one unit is 0.32 pixels. main picks between the fixed set
// of resource icons and drawThemeIcons, and both send their rendered images through save. A
// failure is printed and remembered, and the remaining icons are still tried before the exit code
// reports it.
QImage render(int pixels, const Drawing& draw)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / 100.0, pixels / 100.0);
    draw(painter);
    return image;
}

// The light centre sits up and left of the middle. The outline, 3 wide, straddles the edge, so the
// disc reaches from 3.5 to 96.5 and stays inside the square. The pen and brush stay set on the
// painter afterwards.
void badge(QPainter& p, const QColor& light, const QColor& dark)
{
    QRadialGradient fill(QPointF(38, 30), 70);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(125), 3));
    p.setBrush(fill);
    p.drawEllipse(QRectF(5, 5, 90, 90));
}

void drawCheck(QPainter& p)
{
    badge(p, QColor(0x5f, 0xd0, 0x6a), QColor(0x1e, 0x8e, 0x3e));
    QPainterPath tick;
    tick.moveTo(28, 52);
    tick.lineTo(44, 68);
    tick.lineTo(73, 35);
    p.setPen(QPen(Qt::white, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The badge's gradient brush is still set, and drawPath would fill the open tick with it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void drawError(QPainter& p)
{
    badge(p, QColor(0xf2, 0x6b, 0x5b), QColor(0xc0, 0x26, 0x1d));
    p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 24), QPointF(50, 56));
    // Without a pen the dot keeps its radius of 7 and spans 67 to 81; the bar's round cap ends at
    // 62, which leaves a gap of 5.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(50, 74), 7, 7);
}

void drawPhoto(QPainter& p, const QRectF& card)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(card.translated(0, 1.5), 3, 3);
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 3, 3);
    const QRectF picture = card.adjusted(4, 4, -4, -4);
    QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
    sky.setColorAt(0, QColor(0x7c, 0xc8, 0xf4));
    sky.setColorAt(1, QColor(0xd8, 0xf0, 0xff));
    p.setBrush(sky);
    p.drawRect(picture);
    p.save();
    // The front hill runs 2 units past the right edge, and the clip cuts it there. The restore
    // below drops the clip again, or the arrows drawn afterwards would be cut off as well.
    p.setClipRect(picture);
    p.setBrush(QColor(0xff, 0xc9, 0x3c));
    p.drawEllipse(QPointF(picture.right() - 9, picture.top() + 9), 5.5, 5.5);
    QPainterPath back;
    back.moveTo(picture.left(), picture.bottom());
    back.lineTo(picture.left() + picture.width() * 0.35, picture.top() + picture.height() * 0.38);
    back.lineTo(picture.left() + picture.width() * 0.62, picture.bottom());
    p.setBrush(QColor(0x3d, 0x8b, 0x5a));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(picture.left() + picture.width() * 0.3, picture.bottom());
    front.lineTo(picture.left() + picture.width() * 0.68, picture.top() + picture.height() * 0.5);
    front.lineTo(picture.right() + 2, picture.bottom());
    p.setBrush(QColor(0x2a, 0x6e, 0x45));
    p.drawPath(front);
    p.restore();
}

// An arrow from a corner of the tile towards the photo: the shrink.
void drawInwardArrow(QPainter& p, QPointF from, QPointF to)
{
    p.setPen(QPen(QColor(255, 255, 255, 230), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(from, to);
    // Half the arrow's vector, signs included, turns the head the right way for each corner: from
    // (12, 12) to (23, 23) its arms end at (17.5, 23) and (23, 17.5). A level or upright arrow
    // would get no visible head, so this suits diagonals only.
    const QPointF d = (to - from) / 2.0;
    p.drawPolyline(QList<QPointF>{to - QPointF(d.x(), 0), to, to - QPointF(0, d.y())});
}

void drawAppIcon(QPainter& p)
{
    QLinearGradient tile(QPointF(0, 4), QPointF(0, 96));
    tile.setColorAt(0, QColor(0x2b, 0x9b, 0xb8));
    tile.setColorAt(1, QColor(0x1a, 0x4f, 0x8a));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(4, 4, 92, 92), 20, 20);
    drawPhoto(p, QRectF(27, 30, 46, 40));
    drawInwardArrow(p, QPointF(12, 12), QPointF(23, 23));
    drawInwardArrow(p, QPointF(88, 12), QPointF(77, 23));
    drawInwardArrow(p, QPointF(12, 88), QPointF(23, 77));
    drawInwardArrow(p, QPointF(88, 88), QPointF(77, 77));
}

// QImage::save makes no folders, so the one in the path has to exist already.
bool save(const QImage& image, const QString& path)
{
    const bool ok = image.save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// --hicolor DIR SIZE...: the application icon in the icon theme's layout.
int drawThemeIcons(const QStringList& args)
{
    const QDir out(args.value(0));
    bool ok = args.size() > 1;
    for (const QString& text : args.mid(1)) {
        const int size = text.toInt();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        // toInt gives 0 for text that is no number, so such a size is refused like a negative one.
        // mkpath also succeeds when the folder is already there.
        if (size <= 0 || !out.mkpath(folder)) {
            std::printf("FAILED %s\n", qPrintable(out.filePath(folder)));
            ok = false;
            continue;
        }
        // save stands before ok so that it still runs after an earlier size has failed.
        ok =
            save(render(size, drawAppIcon), out.filePath(folder + QStringLiteral("/kalvio.png"))) &&
            ok;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Read through the application object, which has already taken out Qt's own options such as
    // -platform.
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.value(0) == QLatin1String("--hicolor")) {
        return drawThemeIcons(args.mid(1));
    }
    const QDir out(args.isEmpty() ? QStringLiteral(".") : args.first());
    bool ok = save(render(32, drawCheck), out.filePath("checkanimation.png"));
    // Twice the pixels of the plain icon, under the @2x name Qt looks for on high-density screens.
    ok = save(render(64, drawCheck), out.filePath("checkanimation@2x.png")) && ok;
    ok = save(render(32, drawError), out.filePath("erroranimation.png")) && ok;
    ok = save(render(64, drawError), out.filePath("erroranimation@2x.png")) && ok;
    ok = save(render(256, drawAppIcon), out.filePath("kalvio.png")) && ok;
    return ok ? 0 : 1;
}
