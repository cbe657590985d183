// SPDX-License-Identifier: GPL-3.0-or-later
// The link field, the about window's picture, the floating window and the
// about window itself. Links go to a recorder, never to a browser.
#include "app/AboutImage.h"
#include "app/AboutWindow.h"
#include "app/Links.h"
#include "app/Resources.h"
#include "app/TransparentWindow.h"
#include "app/UrlLabel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kalvio;

namespace
{

// GoogleTest builds a new fixture object for each test, so mOpened starts empty every time and
// holds only the links opened by that test.
class SmallWindowsTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The icon is loaded from a ":/" resource path,
    // which gives a null pixmap while the resources are not registered.
    static void SetUpTestSuite() { initResources(); }

    // The returned function holds a pointer to the fixture, so it must not be called after the
    // test ends. The widgets given it here are locals of the test body and are gone before the
    // fixture is.
    UrlLabel::UrlOpener recorder()
    {
        return [this](const QUrl& url) {
            mOpened << url;
            return true;
        };
    }

    QList<QUrl> mOpened;
};

void expectLinkStyle(const UrlLabel& field, Qt::Alignment alignment)
{
    EXPECT_EQ(field.palette().color(QPalette::WindowText), UrlLabel::linkColor());
    EXPECT_EQ(UrlLabel::linkColor(), QColor(Qt::blue));
    EXPECT_TRUE(field.font().underline());
    // The alignment also holds vertical bits, so it is masked to its horizontal part before the
    // comparison.
    EXPECT_EQ(field.alignment() & Qt::AlignHorizontal_Mask, alignment);
    EXPECT_EQ(field.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(SmallWindowsTest, LinkFieldShowsItsAddressInLinkStyle)
{
    UrlLabel field;
    const QFont before = field.font();
    field.setUrl(QUrl(QStringLiteral("https://kalvio.app/changelog")));
    EXPECT_EQ(field.text(), QStringLiteral("https://kalvio.app/changelog"));
    expectLinkStyle(field, Qt::AlignLeft);
    EXPECT_EQ(field.font().family(), before.family());
    EXPECT_EQ(field.font().pointSizeF(), before.pointSizeF());

    // Replaces the shown text and the alignment only; the link set before must survive, so a label
    // can read as a version and still lead to the change log.
    field.updateTextColorAndUnderline(QStringLiteral("Version: 2.0"), Qt::AlignRight);
    EXPECT_EQ(field.text(), QStringLiteral("Version: 2.0"));
    expectLinkStyle(field, Qt::AlignRight);
    EXPECT_EQ(field.url(), QUrl(QStringLiteral("https://kalvio.app/changelog")));
}

TEST_F(SmallWindowsTest, LinkFieldTakesItsLinkFromAnAddressText)
{
    // Only a text that is an address becomes the link; for the others the field keeps the text and
    // its URL equals an empty QUrl.
    const std::vector<std::pair<QString, QUrl>> cases = {
        {QStringLiteral("https://kalvio.app"), QUrl(QStringLiteral("https://kalvio.app"))},
        {QStringLiteral("Kalvio"), QUrl()},
        {QStringLiteral("not a link at all"), QUrl()},
    };
    for (const auto& [text, url] : cases) {
        SCOPED_TRACE(text.toStdString());
        UrlLabel field(text);
        EXPECT_EQ(field.url(), url);
        EXPECT_EQ(field.text(), text);
    }
}

TEST_F(SmallWindowsTest, ClickOpensTheLinkThenSignals)
{
    UrlLabel field;
    // Gives the field a known extent, so that (5, 5) lies inside it and (500, 5) outside. Clicks
    // without a position land in its middle.
    field.resize(200, 20);
    field.setUrlOpener(recorder());
    QSignalSpy activated(&field, &UrlLabel::activated);

    QTest::mouseClick(&field, Qt::LeftButton); // no link yet: only the signal
    EXPECT_TRUE(mOpened.isEmpty());
    EXPECT_EQ(activated.count(), 1);

    // The counts run on from the click before: one link opened so far, but two signals, as the
    // click without a link signalled too.
    field.setUrl(QUrl(Links::changeLog));
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_EQ(mOpened, QList<QUrl>{QUrl(Links::changeLog)});
    EXPECT_EQ(activated.count(), 2);

    // Released outside: the click is cancelled.
    QTest::mousePress(&field, Qt::LeftButton, {}, QPoint(5, 5));
    // QTest delivers the release to the field even though x = 500 is beyond its width of 200.
    // Neither this nor the right click may open a link or signal, so both counts stay as they
    // were.
    QTest::mouseRelease(&field, Qt::LeftButton, {}, QPoint(500, 5));
    QTest::mouseClick(&field, Qt::RightButton);
    EXPECT_EQ(mOpened.size(), 1);
    EXPECT_EQ(activated.count(), 2);
}

TEST_F(SmallWindowsTest, PressOnAboutImageHidesItsWindow)
{
    QWidget window;
    auto* image = new AboutImage(&window);
    // A plain neighbour in the same window: clicking it must leave the window up, which shows that
    // the picture does the hiding and not just any click.
    auto* other = new QWidget(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(image);
    layout->addWidget(other);
    image->setPixmap(QPixmap(QStringLiteral(":/icons/kalvio.png")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(window.isVisible());
    // A press without a release, so the window has to hide on the press already.
    QTest::mousePress(image, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SmallWindowsTest, TransparentWindowIsFramelessFloatingAndSeeThroughWhateverIsAsked)
{
    // No flags, a dialog with title bar hints, and a tool window. Whatever is passed in, the
    // window must end up with exactly windowFlagsUsed(), so the constructor's flags have no
    // effect.
    const std::vector<Qt::WindowFlags> asked = {
        {}, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint, Qt::Tool};
    for (const Qt::WindowFlags flags : asked) {
        TransparentWindow window(nullptr, flags);
        EXPECT_EQ(window.windowFlags(), TransparentWindow::windowFlagsUsed());
        EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(window.windowFlags() & Qt::NoDropShadowWindowHint);
        EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(window.isWindow());
        EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    }
}

TEST_F(SmallWindowsTest, AboutWindowLinksVersionToChangeLogAndSiteToHome)
{
    AboutWindow about;
    about.setUrlOpener(recorder());
    // Only the bare number is passed in; the label adds "Version: " in front of it.
    about.setVersion(QStringLiteral("1.4.2"));

    UrlLabel& version = *about.aboutVersion();
    EXPECT_EQ(version.text(), QStringLiteral("Version: 1.4.2"));
    expectLinkStyle(version, Qt::AlignRight);
    EXPECT_EQ(version.url(), QUrl(Links::changeLog));
    EXPECT_EQ(version.toolTip(), Links::changeLog);

    UrlLabel& company = *about.aboutCompany();
    EXPECT_EQ(company.text(), Links::websiteName);
    expectLinkStyle(company, Qt::AlignLeft);
    EXPECT_EQ(company.url(), QUrl(Links::website));
    EXPECT_EQ(company.toolTip(), Links::website);

    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(&version, Qt::LeftButton);
    QTest::mouseClick(&company, Qt::LeftButton);
    // The recorder keeps the order of the clicks, so a mix-up of the two links fails here even
    // though both were opened.
    EXPECT_EQ(mOpened, QList<QUrl>({QUrl(Links::changeLog), QUrl(Links::website)}));
    EXPECT_TRUE(about.isVisible());
    QTest::mousePress(about.aboutImage(), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(SmallWindowsTest, AboutWindowLooksComplete)
{
    AboutWindow about;
    about.setVersion(QStringLiteral("1.0.0"));
    // grab() lays out and renders the window without showing it, so the geometries below must be
    // read after it.
    const QImage shot = about.grab().toImage();
    // The picture is saved only when this variable is set; without it the test leaves no file
    // behind.
    if (const char* dir = std::getenv("KALVIO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath("kalvio-about.png")));
    }
    // An assertion that ends the test, because the position of an empty picture would say nothing
    // about the layout.
    ASSERT_FALSE(about.aboutImage()->pixmap().isNull());
    const QRect icon = about.aboutImage()->geometry();
    const QRect version = about.aboutVersion()->geometry();
    EXPECT_TRUE(shot.rect().contains(icon));
    EXPECT_TRUE(shot.rect().contains(version));
    EXPECT_FALSE(icon.intersects(version));
    EXPECT_GE(version.width(), about.aboutVersion()->sizeHint().width()); // not cut off
}

TEST_F(SmallWindowsTest, AboutWindowCentresOnTheWholeScreen)
{
    struct Case {
        QRect screen;
        QSize window;
        QPoint origin;
    };
    // First case: (1920 - 400) / 2 = 760 and (1080 - 200) / 2 = 440. The second adds the screen's
    // own offset and has odd sizes: 1920 + 439.5 must give 2360, and 411.5 must give 412. An empty
    // screen rectangle centres the window on the point (0, 0), so the origin is minus half its
    // size.
    const std::vector<Case> cases = {
        {QRect(0, 0, 1920, 1080), QSize(400, 200), QPoint(760, 440)},
        {QRect(1920, 0, 1280, 1024), QSize(401, 201), QPoint(2360, 412)},
        {QRect(), QSize(400, 200), QPoint(-200, -100)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AboutWindow::centredOrigin(c.screen, c.window), c.origin);
    }
}

} // namespace

TEST_F(SmallWindowsTest, AboutWindowClosesWithEscape)
{
    AboutWindow about;
    about.show();
    about.activateWindow();
    // If the window had never appeared, the final check would hold without the key doing anything,
    // so the test stops here in that case.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

// Every text of the about window reads at WCAG AA contrast (4.5:1) against
// its background, in a light and in a dark palette.
TEST_F(SmallWindowsTest, AboutTextsAreReadableInLightAndDarkPalettes)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // The two ends of the scale: black on white is (1 + 0.05) / (0 + 0.05) = 21, and a colour on
    // itself is 1.
    EXPECT_NEAR(AboutWindow::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(AboutWindow::contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    for (const QPalette& palette : {light, dark}) {
        const QColor back = palette.color(QPalette::Window);
        SCOPED_TRACE(back.name().toStdString());
        const QColor secondary = AboutWindow::secondaryTextColor(palette);
        EXPECT_NE(secondary, palette.color(QPalette::WindowText)) << "a softer tone fits";
        EXPECT_GE(AboutWindow::contrastRatio(secondary, back), 4.5);
    }
    // A palette with little contrast to spare keeps the text colour itself.
    QPalette dim;
    // Black on this mid grey has a ratio of about 5.3, just above 4.5, which leaves hardly any
    // room for a softer tone.
    dim.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    dim.setColor(QPalette::WindowText, Qt::black);
    EXPECT_EQ(AboutWindow::secondaryTextColor(dim), QColor(Qt::black));

    // The window as built: no text is greyed out below the ratio.
    QApplication::setPalette(light);
    // Built after the application palette is set, so its labels take their colours from the light
    // palette.
    AboutWindow about;
    for (const QLabel* label : about.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) {
            continue; // the picture
        }
        SCOPED_TRACE(label->text().toStdString());
        // A disabled label is drawn with the Disabled colours, so the check of the Active ones
        // below means something only while the label is enabled.
        EXPECT_TRUE(label->isEnabled());
        const QPalette& colors = label->palette();
        EXPECT_GE(AboutWindow::contrastRatio(colors.color(QPalette::Active, QPalette::WindowText),
                                             colors.color(QPalette::Active, QPalette::Window)),
                  4.5);
    }
    // The palette belongs to the whole application, so it is set back to the default to keep later
    // tests from running with the light one.
    QApplication::setPalette(QPalette());
}
