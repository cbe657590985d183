#include "PhotoPipeline.h"

#include "ExclusiveNewFile.h"
#include "Kalviolib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace PhotoPipeline
{

cv::Mat filterBitmap(QImage& bitmap, const QRectF& rect)
{
    const int width = static_cast<int>(rect.width());
    const int height = static_cast<int>(rect.height());
    cv::Mat image;
    // bits() on a shared QImage would copy 4 bytes per pixel: the caller hands
    // over its only reference.
    RGBA8ToMatRgba(image, bitmap.bits(),
                   static_cast<long long>(bitmap.bytesPerLine()) * bitmap.height(), width, height);
    filterImageBlocks(image);
    return image;
}

QString writeFiltered(const cv::Mat& image, const QString& sourcePath,
                      const std::optional<QString>& outputFolder)
{
    const QByteArray source = sourcePath.toUtf8();
    const QByteArray folder = outputFolder ? outputFolder->toUtf8() : QByteArray();
    std::unique_ptr<char, decltype(&std::free)> result(
        writeOptimizedJpeg(source.constData(), 0, outputFolder ? folder.constData() : nullptr,
                           kQuality, image),
        &std::free);
    return QString::fromUtf8(result.get());
}

QString filterAndWrite(QImage& bitmap, const QRectF& rect, const QString& sourcePath,
                       const std::optional<QString>& outputFolder)
{
    const cv::Mat image = filterBitmap(bitmap, rect);
    const QString result = writeFiltered(image, sourcePath, outputFolder);
    bitmap = QImage();
    return result;
}

bool isEngineError(const QString& text)
{
    return text.startsWith(QLatin1String("Error:"));
}

int percentOfSource(qint64 sourceSize, qint64 outputSize)
{
    return static_cast<int>(static_cast<double>(outputSize) / static_cast<double>(sourceSize) *
                            100.0);
}

QString replaceWithSource(const QString& sourcePath, const QString& outputPath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        return source.errorString();
    }
    kalvio::ExclusiveNewFile copy(
        QFile::encodeName(QFileInfo(outputPath).absolutePath()).toStdString());
    if (!copy.isOpen()) {
        return QString::fromStdString(copy.error());
    }
    char buffer[1 << 16];
    for (qint64 n; (n = source.read(buffer, sizeof buffer)) > 0;) {
        if (!copy.writeAll(buffer, size_t(n))) {
            return QString::fromStdString(copy.error());
        }
    }
    if (source.error() != QFileDevice::NoError) {
        return source.errorString();
    }
    // The output is our own JPEG, written moments ago under a name nobody
    // else had: replacing it in one step is safe, and a failure leaves it.
    if (!copy.finish() || !copy.replaceAs(QFile::encodeName(outputPath).toStdString())) {
        return QString::fromStdString(copy.error());
    }
    // A byte-for-byte copy keeps the source's dates and permission bits too.
    copyFileDates(sourcePath, outputPath);
    return {};
}

void copyFileDates(const QString& sourcePath, const QString& outputPath)
{
    struct stat st {
    };
    const QByteArray source = QFile::encodeName(sourcePath);
    const QByteArray output = QFile::encodeName(outputPath);
    if (::stat(source.constData(), &st) != 0) {
        return;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, output.constData(), times, 0);
    ::chmod(output.constData(), st.st_mode & 07777);
}

} // namespace PhotoPipeline
