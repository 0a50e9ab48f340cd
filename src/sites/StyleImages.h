#pragma once

#include <QString>
#include <QStringList>

// The absolute image addresses of a page's inline style sheets: the first
// group of every match of "url\(\s*["']?(https?:[^)"']+)["']?\s*\)", in page
// order, as RE::all gives them.
//
// Why by hand: an address left without its ")" costs the engine a run to the
// next ")" or quote for every "url(" inside it, which a hostile page makes a
// run to its end a million times. Here each run is read once. Pure, any thread.
QStringList styleImageAddresses(const QString &html);

class TextScan;
// The same over a scan of the page that other readers share.
QStringList styleImageAddresses(const TextScan &page);
