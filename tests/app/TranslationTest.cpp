// SPDX-License-Identifier: GPL-3.0-or-later
// The German translation end to end: compiled into the resources, found for a
// German locale and shown by the menus, the table, the preferences window,
// the alerts and the status texts; an English locale loads nothing. The .ts
// file itself is checked in TranslationFileTest.cpp.
#include "app/AboutWindow.h"
#include "app/Application.h"
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/RowTexts.h"
#include "export/ExportAlert.h"
#include "export/HeifConverter.h"
#include "export/ZipArchiver.h"
#include "fakes/FileManagerRevealFake.h"
#include "fakes/NotifierFake.h"
#include "fakes/SettingsStoreFake.h"
#include "pipeline/ShownReason.h"
#include "pipeline/StatusTexts.h"
#include "platform/TextLookup.h"
#include "prefs/PreferencesDialog.h"
#include "support/AppWithFakes.h"
#include "support/TestPhotos.h"
#include "views/PictureCompareView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace kalvio;

using kalvio::test::TempDir;

namespace
{

// Sets the default locale and installs the translation as the program does;
// takes both back so later tests see English again.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale& locale) : mBefore(QLocale())
    {
        QLocale::setDefault(locale);
        mInstalled = TextLookup::installTranslations(*QCoreApplication::instance());
    }
    ~LocaleScope()
    {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QLocale::setDefault(mBefore);
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

    bool installed() const { return mInstalled; }

private:
    QLocale mBefore;
    bool mInstalled = false;
};

struct LocaleCase {
    const char* name;
    QLocale locale;
    bool translated;
    // A few real texts, as the user sees them in this language.
    const char* fileMenu;
    const char* openAction;
    const char* zipAction;
    const char* optimizedColumn;
    const char* prefsTitle;
    const char* cameraDataBox;
    const char* locationBox;
};

const LocaleCase kGerman{"German",
                         QLocale(QLocale::German, QLocale::Germany),
                         true,
                         "&Datei",
                         "Ö&ffnen…",
                         "Ausgewähltes Ergebnis &zippen",
                         "Optimiert",
                         "Kalvio-Einstellungen",
                         "Kameradaten in den Ergebnissen beibehalten",
                         "Standortdaten entfernen"};
const LocaleCase kEnglish{"English",
                          QLocale(QLocale::English, QLocale::UnitedStates),
                          false,
                          "&File",
                          "&Open…",
                          "&Zip Selected Result",
                          "Optimized",
                          "Kalvio Preferences",
                          "Keep camera data in results",
                          "Remove location"};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Failures print std::string readably; QString they print as code units.
std::string s(const QString& text)
{
    return text.toStdString();
}

void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("KALVIO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
}

// The text a label, button or group box shows; nothing for other widgets and
// for empty labels (pictures).
std::optional<QString> shownText(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return label->text().isEmpty() ? std::nullopt : std::optional(label->text());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        return button->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
        return box->title();
    }
    return std::nullopt;
}

// The widget a control is placed in: the page of a scroll area holding it
// (whose part out of view is scrolled to), else the window.
const QWidget* spaceOf(const QWidget* w, const QWidget& window)
{
    for (const QScrollArea* scroll : window.findChildren<QScrollArea*>()) {
        if (scroll->widget() != nullptr && scroll->widget()->isAncestorOf(w)) {
            return scroll->widget();
        }
    }
    return &window;
}

// Every visible text of `window` is shown whole: no label, button, check box
// or group title narrower than its text needs, none reaching out of the
// window (or the scrolled page it is on), no two controls on top of each
// other.
void expectTextsFit(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const std::optional<QString> text = shownText(w);
        if (!w->isVisible() || !text) {
            continue;
        }
        SCOPED_TRACE(w->metaObject()->className() + (" \"" + s(*text) + "\""));
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        // A group box's frame may be wider than its title needs, never narrower.
        if (!qobject_cast<QGroupBox*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width());
            controls << w;
        }
        const QWidget* space = spaceOf(w, window);
        EXPECT_TRUE(space->rect().contains(QRect(w->mapTo(space, QPoint(0, 0)), w->size())));
    }
    EXPECT_FALSE(controls.isEmpty());
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget* space = spaceOf(controls[i], window);
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i]) ||
                space != spaceOf(controls[j], window)) {
                continue;
            }
            const QRect a(controls[i]->mapTo(space, QPoint(0, 0)), controls[i]->size());
            const QRect b(controls[j]->mapTo(space, QPoint(0, 0)), controls[j]->size());
            EXPECT_FALSE(a.intersects(b))
                << s(*shownText(controls[i])) << " / " << s(*shownText(controls[j]));
        }
    }
}

QAction* actionTitled(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* a : actions) {
        if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

template <typename W> W* childWithText(QWidget& parent, const QString& text)
{
    for (W* w : parent.findChildren<W*>()) {
        if (w->text() == text) {
            return w;
        }
    }
    return nullptr;
}

// The main window with its controller and table, as the program builds it,
// in `locale`.
class WindowInLocale
{
public:
    explicit WindowInLocale(const QLocale& locale)
        : mLocale(locale), mApp(kalvio::test::AppWithFakes::Window::Attached)
    {
    }

    bool translated() const { return mLocale.installed(); }
    MainWindow& window() const { return *mApp.window(); }
    Application& delegate() const { return mApp.app(); }

private:
    // Destroyed last: the windows go while the translation is still there.
    LocaleScope mLocale;
    kalvio::test::AppWithFakes mApp;
};

class Localized : public testing::TestWithParam<LocaleCase>
{
protected:
    WindowInLocale mApp{GetParam().locale};
    MainWindow* const mWindow = &mApp.window();
};

void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string localeName(const testing::TestParamInfo<LocaleCase>& info)
{
    return info.param.name;
}

} // namespace

TEST_P(Localized, OnlyALanguageWithATranslationLoadsOne)
{
    EXPECT_EQ(mApp.translated(), GetParam().translated);
}

TEST_P(Localized, MenusTableAndPreferencesSpeakTheLanguage)
{
    const LocaleCase& c = GetParam();
    const QList<QAction*> menus = mWindow->menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(s(menus.first()->text()), c.fileMenu);
    const QList<QAction*> file = menus.first()->menu()->actions();
    EXPECT_NE(actionTitled(file, u(c.openAction)), nullptr);
    // The shortcut is read from its text: it must survive the translation.
    QAction* zip = actionTitled(file, u(c.zipAction));
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    EXPECT_EQ(s(kalvio::test::parts(mWindow)
                    .fileTable()
                    ->model()
                    ->headerData(FileTableModel::OptimizedSizeColumn, Qt::Horizontal)
                    .toString()),
              c.optimizedColumn);

    PreferencesDialog prefs(mWindow);
    EXPECT_EQ(s(prefs.windowTitle()), c.prefsTitle);
    EXPECT_NE(childWithText<QCheckBox>(prefs, u(c.cameraDataBox)), nullptr);
    EXPECT_NE(childWithText<QCheckBox>(prefs, u(c.locationBox)), nullptr);
}

TEST_P(Localized, EveryMenuHasOneAccessKeyPerEntryAndNoneTwice)
{
    const auto check = [](const QString& where, const QList<QAction*>& actions) {
        std::map<int, QString> taken;
        for (QAction* a : actions) {
            if (a->isSeparator()) {
                continue;
            }
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            EXPECT_FALSE(key.isEmpty()) << where.toStdString() << ": " << a->text().toStdString();
            if (key.isEmpty()) {
                continue;
            }
            const auto [it, fresh] = taken.emplace(key[0].toCombined(), a->text());
            EXPECT_TRUE(fresh) << where.toStdString() << ": " << a->text().toStdString() << " and "
                               << it->second.toStdString();
        }
    };
    const QList<QAction*> menus = mWindow->menuBar()->actions();
    check(QStringLiteral("menu bar"), menus);
    for (QAction* menu : menus) {
        check(menu->text(), menu->menu()->actions());
    }
}

TEST_P(Localized, TableHeadersFitTheirColumns)
{
    mWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow));
    QHeaderView* header = kalvio::test::parts(mWindow).fileTable()->horizontalHeader();
    for (int column = FileTableModel::SizeColumn; column < FileTableModel::ColumnCount; ++column) {
        SCOPED_TRACE(header->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    }
}

TEST_P(Localized, WindowsShowEveryTextWhole)
{
    const std::string name = GetParam().name;
    {
        SCOPED_TRACE("main window");
        mWindow->show();
        kalvio::test::parts(mWindow).zipButton()->show();
        kalvio::test::parts(mWindow).heifButton()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow));
        expectTextsFit(*mWindow);
        saveScreenshot(*mWindow, QStringLiteral("main-window-") + QString::fromStdString(name));
    }
    {
        SCOPED_TRACE("preferences window");
        PreferencesDialog prefs(mWindow);
        prefs.setPrefs(&mApp.delegate().preferences());
        prefs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&prefs));
        expectTextsFit(prefs);
        saveScreenshot(prefs, QStringLiteral("prefs-window-") + QString::fromStdString(name));
    }
    {
        SCOPED_TRACE("about window");
        AboutWindow about(mWindow);
        about.setVersion(QStringLiteral("1.0.0"));
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        expectTextsFit(about);
        saveScreenshot(about, QStringLiteral("about-window-") + QString::fromStdString(name));
    }
}

INSTANTIATE_TEST_SUITE_P(Translation, Localized, testing::Values(kGerman, kEnglish), localeName);

TEST(GermanTexts, AlertsAndTheBatchSummaryAreGermanWhileTheirResultsStayEnglish)
{
    const LocaleScope german(kGerman.locale);
    ASSERT_TRUE(german.installed());

    struct AlertCase {
        QString failure;
        const char* shown;
    };
    for (const AlertCase& c :
         {AlertCase{ZipArchiver::kCannotZip,
                    "Die ausgewählte Datei kann nicht in ein ZIP-Archiv gepackt werden"},
          AlertCase{HeifConverter::kCannotWrite, "Die HEIF-Datei kann nicht geschrieben werden"},
          AlertCase{HeifConverter::kSourceMissing, "Die ausgewählte Datei existiert nicht."}}) {
        SCOPED_TRACE(c.failure.toStdString());
        const auto box = ExportAlert::create(c.failure);
        EXPECT_EQ(s(box->windowTitle()), "Fehler");
        EXPECT_EQ(s(box->informativeText()), c.shown);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(s(box->buttons().first()->text()), "Fertig");
    }
    // The failure texts travel and are logged in English; only the alert
    // translates them.
    EXPECT_EQ(s(ZipArchiver::kCannotZip), "Cannot zip selected file");

    const CompletionTexts texts = StatusTexts::completionTexts(2048, 10 * 1024 * 1024, 3);
    EXPECT_EQ(s(texts.noticeTitle), "Kalvio");
    EXPECT_EQ(s(texts.noticeSubtitle), "Verarbeitung von 3 Dateien abgeschlossen.");
    EXPECT_EQ(s(texts.noticeText), "\tDiesmal gespart: 2,0 KB, insgesamt gespart:  10 MB");
    EXPECT_TRUE(texts.statusHtml.contains(u("Diesmal gespart: ")));
    EXPECT_TRUE(texts.statusHtml.contains(u("Insgesamt: ")));
}

// A failed photo's reason is composed in English by the decoder that found
// it; the window shows it in German with what it says about the file kept,
// while the log keeps the English.
TEST(GermanTexts, AFailedPhotosReasonIsShownInGerman)
{
    PhotoOutcome cut;
    cut.source = "/p/cut.jpg";
    cut.status = PhotoOutcome::Status::Failed;
    cut.failure = PhotoOutcome::Failure::Unreadable;
    cut.incomplete = true;
    cut.reason = QStringLiteral("the JPEG file is incomplete: it ends before its picture does");
    PhotoRow row;
    row.path = cut.source;
    row.state = PhotoRow::State::Failed;
    row.outcome = cut;

    struct ReasonCase {
        const char* english;
        const char* german;
    };
    const ReasonCase reasons[] = {
        {"the JPEG data is damaged (Corrupt JPEG data: 3 extraneous bytes before marker 0xdb); "
         "parts of the picture may be wrong",
         "die JPEG-Daten sind beschädigt (Corrupt JPEG data: 3 extraneous bytes before marker "
         "0xdb); Teile des Bildes können falsch sein"},
        {"the image is 30000 x 30000 pixels (900.0 megapixels), more than the 250 megapixels "
         "Kalvio decodes",
         "das Bild hat 30000 × 30000 Pixel (900.0 Megapixel), mehr als die 250 Megapixel, die "
         "Kalvio dekodiert"},
        {"the file is not a readable %1 image (%2)", "die Datei ist kein lesbares %1-Bild (%2)"},
        // A reason within a reason, with a library's line break.
        {"the HEIF file cannot be read (the file is incomplete: it ends before its data does; "
         "Unexpected end of file\n)",
         "die HEIF-Datei kann nicht gelesen werden (die Datei ist unvollständig: sie endet vor "
         "ihren Daten; Unexpected end of file\n)"},
        {"the file is not an image Kalvio can read (JPEG, PNG or camera raw)",
         "die Datei ist kein Bild, das Kalvio lesen kann (JPEG, PNG oder Kamera-Rohdaten)"},
        // Joined reasons are translated part by part; an unknown part stays.
        {"the file is empty; something new", "die Datei ist leer; something new"},
        {"No space left on device", "No space left on device"},
    };
    {
        const LocaleScope german(kGerman.locale);
        ASSERT_TRUE(german.installed());
        for (const ReasonCase& c : reasons) {
            EXPECT_EQ(s(shownReason(u(c.english))), c.german);
        }
        EXPECT_EQ(
            s(RowTexts::failureWords(row)),
            "Kalvio kann dieses Foto nicht lesen: die JPEG-Datei ist unvollständig: sie endet "
            "vor ihrem Bild");
        EXPECT_EQ(s(RowTexts::shownFailureLine(row)), "Bild kann nicht gelesen werden: /p/cut.jpg");
        EXPECT_EQ(s(RowTexts::failureLine(row)), "Unable to read image: /p/cut.jpg");
        EXPECT_EQ(s(RowTexts::reasonLine(row)),
                  "/p/cut.jpg: incomplete: the JPEG file is incomplete: it ends before its "
                  "picture does");
    }
    for (const ReasonCase& c : reasons) {
        EXPECT_EQ(s(shownReason(u(c.english))), c.english);
    }
}

// The window after a real batch: the summary in the status line, the result
// row and the buttons, all in German (and kept as a picture when asked).
TEST(GermanTexts, TheWindowAfterABatchShowsTheGermanSummaryWhole)
{
    KALVIO_REQUIRE_PHOTOS();
    WindowInLocale german(kGerman.locale);
    ASSERT_TRUE(german.translated());
    MainWindow& window = german.window();
    Application& delegate = german.delegate();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(s(kalvio::test::parts(&window).status()->text()), "Dateien oben ablegen");

    delegate.openFiles({kalvio::test::photo("canon_eos_50d_adobe_rgb.jpg")});
    QElapsedTimer clock;
    clock.start();
    // A generous limit: a hang fails, it is no speed check.
    while ((delegate.batches().busy() ||
            !kalvio::test::parts(&window).zipButton()->isVisibleTo(&window)) &&
           clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    delegate.selection().waitForLoaders();
    QApplication::processEvents();
    EXPECT_TRUE(kalvio::test::parts(&window).status()->text().contains(u("Diesmal gespart")));
    EXPECT_TRUE(kalvio::test::parts(&window).zipButton()->isVisibleTo(&window));
    expectTextsFit(window);
    kalvio::test::parts(&window).picture()->setSlitPosition(45);
    kalvio::test::parts(&window).picture()->updateImage();
    saveScreenshot(window, QStringLiteral("main-window-German-batch"));
}
