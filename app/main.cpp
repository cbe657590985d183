// SPDX-License-Identifier: GPL-3.0-or-later
// kalvio: the desktop program.
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/SingleInstance.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/MemoryTuning.h"
#include "platform/EndingSignals.h"
#include "platform/FileManagerRevealDBus.h"
#include "platform/NotifierDBus.h"
#include "platform/SettingsStoreQt.h"
#include "platform/StandardStreams.h"
#include "platform/TextLookup.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <optional>
#include <string_view>
#include <unistd.h>

using namespace kalvio;

namespace
{

constexpr const char* kUsage =
    "Usage: kalvio [FILE...]\n"
    "\n"
    "Opens Kalvio's window. Photos named are optimized at once, as if dropped on\n"
    "the window; with Kalvio already running they go to its window.\n"
    "For folders, scripts and servers use kalvio-optimize(1).\n"
    "\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "  --             the arguments that follow are files, even if they start with -\n";

// --help and --version are answered without a window; anything else is a file.
std::optional<int> answerWithoutWindow(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            break;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--version") {
            std::printf("kalvio %s\n", KALVIO_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    ensureStandardStreamsOpen();
    if (const std::optional<int> status = answerWithoutWindow(argc, argv)) {
        return *status;
    }
    removeTemporaryFilesOnEndingSignals();
    tuneAllocatorForLargeImages();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvio"));
    QApplication::setOrganizationName(QStringLiteral("Kalvio"));
    QApplication::setApplicationVersion(QStringLiteral(KALVIO_VERSION));
    // Docks and task bars find the icon through the desktop file's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kalvio"));
    initResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kalvio.png")));
    TextLookup::installTranslations(app);

    // As bytes: QApplication has taken its own options out of argv by now,
    // and a name that is not UTF-8 would not survive arguments()' text.
    PathList files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::string_view(argv[i]) == "--") {
            optionsEnded = true;
            continue;
        }
        files.emplace_back(argv[i]);
    }
    SingleInstance instance(QStringLiteral("kalvio"));
    if (instance.handToRunning(files)) {
        return 0;
    }
    instance.listen();

    SettingsStoreQt store;
    NotifierDBus notifier;
    FileManagerRevealDBus reveal;
    Application kalvio(store, notifier, reveal);
    MainWindow window(kalvio.compareView(), kalvio.infoView());
    kalvio.attachWindow(window);
    kalvio.start();

    QObject::connect(&instance, &SingleInstance::filesReceived, &kalvio,
                     [&kalvio, &window](const PathList& paths) {
                         window.showNormal();
                         window.raise();
                         window.activateWindow();
                         if (!paths.empty()) {
                             kalvio.openFiles(paths);
                         }
                     });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &kalvio,
                     [&kalvio] { kalvio.saveOnQuit(); });
    if (!files.empty()) {
        kalvio.openFiles(files);
    }
    const int status = QApplication::exec();
    // Selection loaders draw into the window's views: let them end first.
    kalvio.selection().waitForLoaders();
    if (kalvio.batches().busy() || BatchRunner::rendersLetGo()) {
        // A running batch, or the decodes of a stopped one, are not waited
        // for: outputs are complete or absent, never partial, so the process
        // may end under them (without static destructors, which they use).
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
