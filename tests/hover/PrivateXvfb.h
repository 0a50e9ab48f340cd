#pragma once

// How the tests start an X server of their own: it writes its display number
// to standard output once it takes connections, and keeps its state when its
// last client leaves (without -noreset it would start afresh between the
// start-up probes' connections and could drop a client connecting meanwhile).

#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

inline QStringList privateXvfbArguments()
{
    return {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s};
}
