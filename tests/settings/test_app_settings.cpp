/*
 * Checks how AppSettings loads, changes and saves its values in a QSettings store file, and what
 * it signals while doing so. The SettingsTest fixture supplies the store path and helpers that
 * read or write single keys beside the object under test. Most tests open an AppSettings, call
 * setters, then look at the store, often after an inner scope has destroyed the object, or open a
 * second object as a restart would. Between them they pin the defaults, the fallbacks for unusable
 * text, the rule for when a setter saves, and the properties read by name.
 */
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"

#include "TempHome.h"

#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads and writes the store file as another QSettings in this process, which
// shares the object's unsynced changes.
class SettingsTest : public TempHome
{
protected:
    QString storeFile() const { return path(u"store.conf"_s); }

    // Writes just the key it is given. Its caller passes vandrel.maxConcurrent, so preparing a
    // value this way does not make saved() true.
    void store(const QString &key, const QVariant &value)
    {
        QSettings s(storeFile(), QSettings::NativeFormat);
        s.setValue(key, value);
    }

    // Gives an invalid QVariant when the key is missing, which is what saved() tests for.
    QVariant stored(const QString &key) const
    {
        QSettings s(storeFile(), QSettings::NativeFormat);
        return s.value(key);
    }

    // A save writes all six keys, so a key that was never stored shows it.
    bool saved() const { return stored(u"vandrel.cookies"_s).isValid(); }

    // Each call builds a new AppSettings on the same file, so a call made after the previous
    // object is gone acts as a restart.
    std::unique_ptr<AppSettings> open() { return std::make_unique<AppSettings>(storeFile()); }
};

} // namespace

TEST_F(SettingsTest, FirstRunDefaultsWriteNothing)
{
    {
        auto s = open();
        EXPECT_EQ(s->downloadDirectory(), path(u"Downloads/飛梭"_s));
        EXPECT_EQ(s->maxConcurrent(), 3);
        EXPECT_EQ(s->cookieBrowser(), CookieBrowser::none);
        EXPECT_TRUE(s->hoverEnabled());
        EXPECT_TRUE(s->launchAtLogin());
        EXPECT_EQ(s->automation(), AutomationChoice::unknown);
        EXPECT_EQ(s->statusNote(), QString());
        s->setStatusNote(u"note"_s); // transient: never saved
    }
    // Checked after the scope, because QSettings may hold changes in memory until it is synced or
    // destroyed. Reading defaults must create neither the store nor the download folder.
    EXPECT_FALSE(QFileInfo::exists(storeFile()));
    EXPECT_FALSE(QFileInfo::exists(AppPaths::defaultDownloads()));
}

TEST_F(SettingsTest, EveryFieldSurvivesARestart)
{
    // Through the file every value comes back as text; it must still load as its type.
    const QString folder = path(u"my, \"odd\" @folder/下載"_s);
    {
        auto s = open();
        // The comma and quotes in this path have a meaning of their own in the INI text QSettings
        // writes. Left unescaped, the comma would bring the path back as a list.
        s->setDownloadDirectory(folder);
        s->setMaxConcurrent(5);
        s->setCookieBrowser(CookieBrowser::safari);
        s->setHoverEnabled(false);
        s->setLaunchAtLogin(false);
        s->setAutomation(AutomationChoice::declined);
    }
    // Every value set above differs from its first-run default (5 against 3, safari against none,
    // false against true), so a field that was lost cannot pass by falling back.
    auto s = open();
    EXPECT_EQ(s->downloadDirectory(), folder);
    EXPECT_EQ(s->maxConcurrent(), 5);
    EXPECT_EQ(s->cookieBrowser(), CookieBrowser::safari);
    EXPECT_FALSE(s->hoverEnabled());
    EXPECT_FALSE(s->launchAtLogin());
    EXPECT_EQ(s->automation(), AutomationChoice::declined);
    EXPECT_EQ(stored(u"vandrel.cookies"_s).toString(), u"safari"_s);
    EXPECT_EQ(stored(u"vandrel.automation"_s).toString(), u"declined"_s);
}

// Numbers fall back to 3 only when the text is no int: abc, 4.5, or 99999999999, which is too
// large. 9, 0 and -2 load unchanged, since the range is applied by the setter. QSettings reads an
// unquoted "a, b" as a list, which suits neither a path nor a switch. Choice names must match in
// case, so Chrome gives none, while FALSE still reads as false.
TEST_F(SettingsTest, StoredValuesOfTheWrongKindFallBack)
{
    // Store files as an earlier run or a hand edit leaves them: every value is text.
    const struct
    {
        const char *lines;
        const char *field;
        // Left invalid where the default download folder is expected; the loop puts that path in.
        QVariant loads;
    } cases[] = {
        {"vandrel.downloadDirectory=/data/in", "downloadDirectory", u"/data/in"_s},
        {"vandrel.downloadDirectory=", "downloadDirectory", QVariant()},
        {"vandrel.downloadDirectory=a, b", "downloadDirectory", QVariant()},
        {"vandrel.maxConcurrent=9", "maxConcurrent", 9},
        {"vandrel.maxConcurrent=0", "maxConcurrent", 0},
        {"vandrel.maxConcurrent=-2", "maxConcurrent", -2},
        {"vandrel.maxConcurrent=abc", "maxConcurrent", 3},
        {"vandrel.maxConcurrent=4.5", "maxConcurrent", 3},
        {"vandrel.maxConcurrent=99999999999", "maxConcurrent", 3},
        {"vandrel.maxConcurrent=true", "maxConcurrent", 3},
        {"vandrel.cookies=chrome", "cookieBrowserRaw", u"chrome"_s},
        {"vandrel.cookies=Chrome", "cookieBrowserRaw", u"none"_s},
        {"vandrel.hoverEnabled=false", "hoverEnabled", false},
        {"vandrel.hoverEnabled=FALSE", "hoverEnabled", false},
        {"vandrel.hoverEnabled=0", "hoverEnabled", false},
        {"vandrel.hoverEnabled=true", "hoverEnabled", true},
        {"vandrel.hoverEnabled=maybe", "hoverEnabled", true},
        {"vandrel.hoverEnabled=a, b", "hoverEnabled", true},
        {"vandrel.launchAtLogin=false", "launchAtLogin", false},
        {"vandrel.launchAtLogin=2", "launchAtLogin", true},
        {"vandrel.automation=declined", "automationRaw", u"declined"_s},
        {"vandrel.automation=1", "automationRaw", u"unknown"_s},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A file of its own per case: QSettings caches files it has read.
        const QString file = path(u"case%1.conf"_s.arg(n++));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // QSettings maps the [General] section to keys without a group, so the line is found under
        // its plain key.
        f.write(QByteArray("[General]\n") + c.lines + "\n");
        f.close();
        const QVariant expected = c.loads.isValid() ? c.loads : QVariant(AppPaths::defaultDownloads());
        {
            // This scope ends before the file is read back, so a write delayed until destruction
            // would show up in the comparison.
            AppSettings s(file);
            // property() returns an invalid QVariant for an unknown name and the expected value is
            // always valid, so a misspelt field fails here.
            EXPECT_EQ(s.property(c.field), expected) << c.lines;
        }
        // Nothing is rewritten until a setter saves.
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), QByteArray("[General]\n") + c.lines + "\n");
    }
}

// The result is held to 1 through 6, but whether to save depends on the assigned value, not the
// clamped one, differing from the value held. With 6 held, assigning 7 gives 6 again and saves;
// with 4 held, assigning 4 does not. A stored 9 loads as 9, so assigning 8 is a change and ends at
// 6.
TEST_F(SettingsTest, MaxConcurrentClampsAndSaves)
{
    const struct
    {
        std::optional<int> stored;
        int assigned;
        int result;
        bool saves;
    } cases[] = {
        {std::nullopt, 0, 1, true},
        {std::nullopt, 5, 5, true},
        {6, 7, 6, true}, // clamped back to the old value: still saved
        {4, 4, 4, false},
        {9, 8, 6, true},
        {1, -3, 1, true},
    };
    for (const auto &c : cases) {
        // Otherwise the keys saved by an earlier row would make saved() true for the row that
        // assigns 4 over 4.
        QFile::remove(storeFile());
        if (c.stored)
            store(u"vandrel.maxConcurrent"_s, *c.stored);
        {
            auto s = open();
            QSignalSpy spy(s.get(), &AppSettings::maxConcurrentChanged);
            s->setMaxConcurrent(c.assigned);
            EXPECT_EQ(s->maxConcurrent(), c.result) << c.assigned;
            // Exactly one signal per assignment, also when the value is equal or gets clamped.
            EXPECT_EQ(spy.count(), 1);
        }
        EXPECT_EQ(saved(), c.saves) << c.assigned;
        if (c.saves) {
            EXPECT_EQ(stored(u"vandrel.maxConcurrent"_s).toInt(), c.result);
        }
    }
}

TEST_F(SettingsTest, OtherFieldsSaveOnlyOnChange)
{
    {
        auto s = open();
        // Nothing in this group may save: the values equal what a first run loads, and bogus names
        // no browser.
        s->setDownloadDirectory(s->downloadDirectory());
        s->setCookieBrowser(CookieBrowser::none);
        s->setAutomation(AutomationChoice::unknown);
        s->setHoverEnabled(true);
        s->setLaunchAtLogin(true);
        s->setCookieBrowserRaw(u"bogus"_s);
    }
    EXPECT_FALSE(saved());
    {
        auto s = open();
        s->setAutomationRaw(u"allowed"_s);
        EXPECT_EQ(s->automation(), AutomationChoice::allowed);
    }
    EXPECT_TRUE(saved());
    EXPECT_EQ(stored(u"vandrel.automation"_s).toString(), u"allowed"_s);
}

TEST_F(SettingsTest, SwitchSignalsFollowEveryAssignmentAfterSaving)
{
    auto s = open();
    QList<bool> hover, launch;
    // Whatever a watcher reads on hearing of a switch is already stored.
    QObject::connect(s.get(), &AppSettings::hoverEnabledChanged, s.get(), [&] {
        // Checked inside the handler, because once the setter has returned the value is stored
        // whichever came first.
        EXPECT_EQ(stored(u"vandrel.hoverEnabled"_s), QVariant(s->hoverEnabled()));
        hover.append(s->hoverEnabled());
    });
    QObject::connect(s.get(), &AppSettings::launchAtLoginChanged, s.get(), [&] {
        EXPECT_EQ(stored(u"vandrel.launchAtLogin"_s), QVariant(s->launchAtLogin()));
        launch.append(s->launchAtLogin());
    });
    // The switch starts as true, so these four calls cover a change and a repeat in each
    // direction.
    s->setHoverEnabled(false);
    s->setHoverEnabled(false);
    s->setHoverEnabled(true);
    s->setHoverEnabled(true);
    s->setLaunchAtLogin(false);
    s->setLaunchAtLogin(false);

    // Watchers hear every assignment, equal or not.
    EXPECT_EQ(hover, (QList<bool>{false, false, true, true}));
    EXPECT_EQ(launch, (QList<bool>{false, false}));
}

TEST_F(SettingsTest, EffectiveCookieBrowserLendsTheLastSeenBrowser)
{
    auto s = open();
    // The last-used browser is shared by the whole process. It is set to a known value here and
    // reset at the end, so that the order of tests does not matter.
    CookieBrowsers::setLastUsed(CookieBrowser::none);
    EXPECT_EQ(s->effectiveCookieBrowser(), CookieBrowser::none);
    CookieBrowsers::setLastUsed(CookieBrowser::brave);
    EXPECT_EQ(s->effectiveCookieBrowser(), CookieBrowser::brave);
    // An explicit choice wins: brave is still the last used browser, yet safari is returned.
    s->setCookieBrowser(CookieBrowser::safari);
    EXPECT_EQ(s->effectiveCookieBrowser(), CookieBrowser::safari);
    CookieBrowsers::setLastUsed(CookieBrowser::none);
}

TEST_F(SettingsTest, QmlSeesTheChoicesByRawValue)
{
    auto s = open();
    EXPECT_EQ(s->property("cookieBrowserRaw").toString(), u"none"_s);
    // Goes through the meta-object by name, as QML does. An unknown name would merely add a
    // dynamic property and leave cookieBrowser() at none.
    s->setProperty("cookieBrowserRaw", u"chrome"_s);
    EXPECT_EQ(s->cookieBrowser(), CookieBrowser::chrome);
    const QVariantList choices = s->property("cookieBrowserChoices").toList();
    // The current choice, chrome, is already among the four offered, so it adds no entry. safari
    // is not, and is appended at index 4 below.
    ASSERT_EQ(choices.size(), 4);
    EXPECT_EQ(choices[0].toMap()[u"title"_s].toString(), u"不使用"_s);
    EXPECT_EQ(choices[2].toMap()[u"raw"_s].toString(), u"chromium"_s);
    EXPECT_EQ(choices[3].toMap()[u"raw"_s].toString(), u"firefox"_s);
    // A Safari choice stored earlier loads and stays listed, after the offered ones.
    s->setProperty("cookieBrowserRaw", u"safari"_s);
    const QVariantList withStored = s->property("cookieBrowserChoices").toList();
    ASSERT_EQ(withStored.size(), 5);
    EXPECT_EQ(withStored[4].toMap()[u"title"_s].toString(), u"Safari"_s);
    EXPECT_EQ(open()->cookieBrowser(), CookieBrowser::safari);
}
