#pragma once

// Printing and fixture loading shared by the parser tests.

#include "sites/MediaItem.h"
#include "sites/ParserRecords.h"
#include "support/PrintValues.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const MediaItem &item, std::ostream *os)
{
    *os << (item.kind == MediaKind::video ? "video" : "image") << ' ' << ::testing::PrintToString(item.urls);
}

inline void PrintTo(const DirectFile &file, std::ostream *os) { *os << file.height << ' ' << file.url.toStdString(); }

// The bytes of tests/fixtures/parsers/<name>; fails the test when it is missing.
inline QByteArray parserFixture(const char *name)
{
    QFile file(QStringLiteral(VANDREL_FIXTURES_DIR "/parsers/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll();
}

inline QString parserFixtureText(const char *name) { return QString::fromUtf8(parserFixture(name)); }
