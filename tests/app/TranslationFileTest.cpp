// SPDX-License-Identifier: GPL-3.0-or-later
// The German .ts file checked as a translator hands it in: complete, current
// with the sources, and keeping what the code relies on (placeholders, access
// keys, shortcuts, the white space the status line aligns with).
#include "support/TestPhotos.h"

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using kalvio::test::TempDir;

namespace
{

const QString kTsFile = QStringLiteral(KALVIO_SOURCE_DIR "/translations/kalvio_de.ts");
// Where lupdate looks for tr(); HACKING.md gives the same list.
const QStringList kSourceFolders = {QStringLiteral("app"),      QStringLiteral("prefs"),
                                    QStringLiteral("views"),    QStringLiteral("export"),
                                    QStringLiteral("platform"), QStringLiteral("imageio"),
                                    QStringLiteral("pipeline"), QStringLiteral("cli")};

std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

namespace
{

struct TsMessage {
    QString context;
    QString source;
    QStringList translations; // one, or one per plural form
    QString type;             // "unfinished", "vanished", "obsolete" or empty when done
};

std::vector<TsMessage> readTs(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    std::vector<TsMessage> messages;
    QString context;
    QXmlStreamReader xml(&file);
    const auto in = [&xml](const char* name) {
        return xml.name() == QLatin1String(name);
    };
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (in("name")) {
            context = xml.readElementText();
        } else if (in("message")) {
            messages.push_back({context, {}, {}, {}});
        } else if (in("source") && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (in("translation") && !messages.empty()) {
            TsMessage& m = messages.back();
            m.type = xml.attributes().value(QLatin1String("type")).toString();
            QString text;
            while (xml.readNext() != QXmlStreamReader::EndElement || !in("translation")) {
                if (xml.hasError()) {
                    break;
                }
                if (xml.isCharacters()) {
                    text += xml.text();
                } else if (xml.isStartElement() && in("numerusform")) {
                    m.translations << xml.readElementText();
                }
            }
            if (m.translations.isEmpty()) {
                m.translations << text;
            }
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
    }
    return messages;
}

// Qt's %1..%99 (with or without L) and %n, and the printf ones TextLookup
// fills, in order.
QString placeholders(const QString& text)
{
    static const QRegularExpression any(QStringLiteral("%(L?\\d{1,2}|n|@|ll[du]|l[du]|[dius])"));
    QStringList found;
    for (auto it = any.globalMatch(text); it.hasNext();) {
        found << it.next().captured(0);
    }
    found.sort();
    return found.join(QLatin1Char(' '));
}

int accessKeys(const QString& text)
{
    return int(QString(text).remove(QStringLiteral("&&")).count(QLatin1Char('&')));
}

QString edges(const QString& text)
{
    static const QRegularExpression outer(QStringLiteral("^(\\s*).*?(\\s*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto match = outer.match(text);
    return match.captured(1) + QLatin1Char('|') + match.captured(2);
}

} // namespace

TEST(GermanTsFile, EveryTextIsFinishedAndKeepsWhatTheCodeReliesOn)
{
    QString error;
    const std::vector<TsMessage> messages = readTs(kTsFile, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(messages.empty());
    static const QRegularExpression shortcut(
        QStringLiteral("^((Ctrl|Shift|Alt|Meta)\\+)+[^+\\s]+$"));
    for (const TsMessage& m : messages) {
        SCOPED_TRACE((m.context + QStringLiteral(": ") + m.source).toStdString());
        EXPECT_TRUE(m.type.isEmpty()) << m.type.toStdString();
        for (const QString& translation : m.translations) {
            EXPECT_FALSE(translation.isEmpty());
            EXPECT_EQ(s(placeholders(translation)), s(placeholders(m.source)));
            EXPECT_EQ(accessKeys(translation), accessKeys(m.source));
            // The status line aligns its two totals with these tabs and spaces.
            EXPECT_EQ(s(edges(translation)), s(edges(m.source)));
            if (shortcut.match(m.source).hasMatch()) {
                EXPECT_EQ(s(translation), s(m.source)) << "a shortcut is parsed, not read";
            }
        }
    }
}

// lupdate over today's sources into a copy: a tr() text without a German
// translation comes out unfinished, one removed from the code as vanished.
TEST(GermanTsFile, CoversEveryTextInTheSources)
{
    const QString lupdate =
        QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lupdate");
    ASSERT_TRUE(QFileInfo(lupdate).isExecutable())
        << lupdate.toStdString() << " missing: scripts/install-deps installs qt6-l10n-tools";
    TempDir scratch;
    const QString copy = QString::fromStdString(scratch.file("kalvio_de.ts"));
    ASSERT_TRUE(QFile::copy(kTsFile, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    QProcess run;
    run.setWorkingDirectory(QStringLiteral(KALVIO_SOURCE_DIR));
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Includes are written from the source root: lupdate needs it to see
    // which namespace a class is declared in, which is part of its context.
    run.start(lupdate,
              QStringList{QStringLiteral("-silent"), QStringLiteral("-locations"),
                          QStringLiteral("none"), QStringLiteral("-I"), QStringLiteral(".")} +
                  kSourceFolders + QStringList{QStringLiteral("-ts"), copy});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    QString error;
    const std::vector<TsMessage> before = readTs(kTsFile, &error);
    const std::vector<TsMessage> after = readTs(copy, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const TsMessage& m : after) {
        EXPECT_TRUE(m.type.isEmpty())
            << m.type.toStdString() << ": " << m.context.toStdString() << ": "
            << m.source.toStdString()
            << " (refresh translations/kalvio_de.ts with lupdate, see HACKING.md)";
    }
    EXPECT_EQ(after.size(), before.size());
}
