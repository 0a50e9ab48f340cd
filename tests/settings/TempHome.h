#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Points HOME and the XDG data and config folders into a fresh temporary
// folder for one test, so nothing touches the developer's own files.
class TempHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : names)
            saved.append(qgetenv(name));
        pointAt(dir.path());
    }

    void TearDown() override
    {
        for (int i = 0; i < int(std::size(names)); ++i)
            qputenv(names[i], saved[i]);
    }

    // HOME = root, XDG_DATA_HOME = root/data, XDG_CONFIG_HOME = root/config.
    static void pointAt(const QString &root)
    {
        QDir(root).mkpath(u"data"_s);
        QDir(root).mkpath(u"config"_s);
        qputenv("HOME", QFile::encodeName(root));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + u"/data"_s));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + u"/config"_s));
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;

private:
    static constexpr const char *names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    QList<QByteArray> saved;
};
