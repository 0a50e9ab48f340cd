// `cmake --install` of this build into a fresh prefix, checked as a desktop
// would read it: the program, a valid menu entry naming it, and the icon.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        process.kill();
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

QString value(const QString &entry, const QString &key)
{
    for (const QString &line : entry.split(u'\n'))
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    return {};
}

} // namespace

TEST(InstallLayout, ProgramMenuEntryAndIconUnderThePrefix)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    int code = 0;
    const QString out = run(u"cmake"_s,
                            {u"--install"_s, QStringLiteral(VANDREL_BUILD_DIR), u"--prefix"_s, prefix.path()}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();

    const QFileInfo program(prefix.filePath(u"bin/vandrel"_s));
    EXPECT_TRUE(program.isFile() && program.isExecutable()) << out.toStdString();

    const QString entryPath = prefix.filePath(u"share/applications/vandrel.desktop"_s);
    QFile entryFile(entryPath);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly)) << out.toStdString();
    const QString entry = QString::fromUtf8(entryFile.readAll());
    const QString report = run(u"desktop-file-validate"_s, {entryPath}, &code);
    EXPECT_EQ(code, 0) << report.toStdString();
    EXPECT_EQ(report.trimmed(), QString()) << "no hints either";
    EXPECT_EQ(value(entry, u"Exec"_s), u"\""_s + program.filePath() + u"\""_s) << "the installed program";
    EXPECT_EQ(value(entry, u"Icon"_s), u"vandrel"_s);
    EXPECT_NE(value(entry, u"Comment"_s), value(entry, u"Name"_s));
    EXPECT_EQ(value(entry, u"Name"_s), u"飛梭"_s);

    // The icon: the accent disc with a white arrow, opaque enough for any panel.
    const QImage icon(prefix.filePath(u"share/icons/hicolor/scalable/apps/vandrel.svg"_s));
    ASSERT_FALSE(icon.isNull());
    const QImage at64 = icon.scaled(64, 64);
    const QColor rim = at64.pixelColor(12, 32);
    const QColor shaft = at64.pixelColor(32, 22);
    const QColor corner = at64.pixelColor(1, 1);
    EXPECT_EQ(corner.alpha(), 0);
    EXPECT_EQ(rim.alpha(), 255);
    EXPECT_GT(rim.green(), rim.red() + 60) << "the accent green";
    EXPECT_GT(shaft.lightness(), 240) << "a white arrow";
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
