// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/HeifConverter.h"

#include "engine/ExclusiveNewFile.h"
#include "export/HeifEncoder.h"
#include "imageio/ImageSource.h"
#include "platform/FilePath.h"
#include "platform/MainThreadCall.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace kalvio
{

namespace
{

// More copies of one name than anyone keeps; beyond it the folder is taken
// to be broken rather than searched for ever.
constexpr int kMaxCopies = 100000;

// Marks the files this export writes, so that converting again replaces our
// own earlier file but never a file of the user's that has its name.
const std::string kMadeByTag = "user.kalvio.made";
const std::string kMadeByValue = "heif";

} // namespace

HeifConverter::HeifConverter(Renderer renderer, QObject* parent)
    : QObject(parent), mRenderer(std::move(renderer))
{
    qRegisterMetaType<HeifResult>();
    // One encode at a time: x265 already uses every core.
    mPool.setMaxThreadCount(1);
}

HeifConverter::~HeifConverter()
{
    mPool.clear();
    mPool.waitForDone();
}

void HeifConverter::convert(const std::filesystem::path& sourcePath, const QString& outputFolder,
                            bool removeLocation)
{
    ++mPending;
    auto job = std::make_shared<int>(0); // the hand-off's token
    MainThreadCall::handedOver(job.get());
    mPool.start([this, job, sourcePath, outputFolder, removeLocation, renderer = mRenderer] {
        MainThreadCall::takenOver(job.get());
        const HeifResult result = convertFile(sourcePath, outputFolder, renderer, removeLocation);
        MainThreadCall::post(this, [this, result] {
            --mPending;
            emit finished(result);
        });
    });
}

void HeifConverter::waitForDone()
{
    mPool.waitForDone();
}

HeifResult HeifConverter::convertFile(const std::filesystem::path& sourcePath,
                                      const QString& outputFolder, const Renderer& renderer,
                                      bool removeLocation)
{
    // Without an output folder "HEIF" would be relative to wherever the
    // program was started.
    if (Paths::expandTilde(outputFolder).trimmed().isEmpty()) {
        return failure(sourcePath, kCannotCreateFolder, QStringLiteral("no output folder"));
    }
    const QString folder = heifFolder(outputFolder);
    if (!ensureFolder(folder)) {
        return failure(sourcePath, kCannotCreateFolder, folder);
    }
    std::error_code ec;
    if (sourcePath.empty() || !std::filesystem::exists(sourcePath, ec)) {
        return failure(sourcePath, kSourceMissing, displayPath(sourcePath));
    }
    const RenderResult render = renderer(sourcePath);
    if (render.bitmap.isNull()) {
        return failure(sourcePath, kCannotRead, render.error);
    }
    QString error;
    const std::unique_ptr<kalvio::ImageSource> source =
        kalvio::ImageSource::open(sourcePath, &error);
    ExifProperties::BlockOptions options;
    options.uprightOrientation = true;
    options.removeLocation = removeLocation;
    const QByteArray exif = source ? source->exifBlock(options) : QByteArray();
    const QByteArray bytes = HeifEncoder::encode(render.bitmap, exif, &error);
    if (bytes.isEmpty()) {
        return failure(sourcePath, kCannotWrite, error);
    }
    return publish(bytes, folder, sourcePath);
}

QString HeifConverter::heifFolder(const QString& outputFolder)
{
    return QDir(QDir::cleanPath(Paths::expandTilde(outputFolder))).filePath(QStringLiteral("HEIF"));
}

std::string HeifConverter::heifName(const std::filesystem::path& sourcePath, int copy)
{
    const std::string file = sourcePath.filename().native();
    const size_t dot = file.find_last_of('.');
    // ".jpg" has no extension to remove.
    std::string name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    if (copy > 1) {
        name += ' ';
        name += std::to_string(copy);
    }
    name += ".heic";
    return name;
}

// Parents are not created: a missing output folder is an error the user
// should see, not something to paper over. Anything but a folder at the path
// (a file named "HEIF") is refused.
bool HeifConverter::ensureFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0777) == 0) {
        return true;
    }
    struct stat st {
    };
    return errno == EEXIST && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

HeifResult HeifConverter::publish(const QByteArray& bytes, const QString& folder,
                                  const std::filesystem::path& sourcePath)
{
    engine::ExclusiveNewFile file(QFile::encodeName(folder).toStdString());
    if (!file.isOpen() || !file.writeAll(bytes.constData(), size_t(bytes.size()))) {
        return failure(sourcePath, kCannotWrite, QString::fromStdString(file.error()));
    }
    // Unmarked (a file system without extended attributes) only costs the
    // replacing: the next conversion then takes the next free name.
    file.tag(kMadeByTag, kMadeByValue);
    // Never readable by more people than the photo it was made from.
    if (!file.takeAttributesOf(sourcePath.c_str(), 0666, false) || !file.finish()) {
        return failure(sourcePath, kCannotWrite, QString::fromStdString(file.error()));
    }
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const std::string name = (std::filesystem::path(QFile::encodeName(folder).toStdString()) /
                                  heifName(sourcePath, copy))
                                     .native();
        const QString path = displayPath(name);
        switch (file.publishAs(name)) {
        case engine::ExclusiveNewFile::Publish::Done:
            return HeifResult{sourcePath, true, path, {}};
        case engine::ExclusiveNewFile::Publish::Failed:
            return failure(sourcePath, kCannotWrite, QString::fromStdString(file.error()));
        case engine::ExclusiveNewFile::Publish::NameTaken:
            if (engine::ExclusiveNewFile::hasTag(name, kMadeByTag, kMadeByValue)) {
                if (!file.replaceAs(name)) {
                    return failure(sourcePath, kCannotWrite, QString::fromStdString(file.error()));
                }
                return HeifResult{sourcePath, true, path, {}};
            }
            break;
        }
    }
    return failure(sourcePath, kCannotWrite, QStringLiteral("no free name in %1").arg(folder));
}

HeifResult HeifConverter::failure(const std::filesystem::path& sourcePath, const QString& text,
                                  const QString& reason)
{
    systemLog(QStringLiteral("HeifSelectedFile: %1 (%2)").arg(text, reason));
    return HeifResult{sourcePath, false, {}, text};
}

} // namespace kalvio
