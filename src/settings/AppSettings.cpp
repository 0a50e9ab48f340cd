#include "settings/AppSettings.h"

#include "settings/AppPaths.h"

#include <QSettings>
#include <QVariantMap>

#include <limits>

using namespace Qt::StringLiterals;

// The store is QSettings' INI file, which keeps every value as text: an integer
// or a boolean written in an earlier run comes back as a string. So a stored
// value "is an integer" when it is one or is a text that reads wholly as a
// base-10 int, and "is a boolean" when it is one or is "true"/"false"/"1"/"0"
// in any case. Anything else falls back to the field's default.

namespace {

const QString keyDownloadDirectory = u"vandrel.downloadDirectory"_s;
const QString keyMaxConcurrent = u"vandrel.maxConcurrent"_s;
const QString keyCookies = u"vandrel.cookies"_s;
const QString keyHoverEnabled = u"vandrel.hoverEnabled"_s;
const QString keyLaunchAtLogin = u"vandrel.launchAtLogin"_s;
const QString keyAutomation = u"vandrel.automation"_s;

constexpr int fewestConcurrent = 1;
constexpr int mostConcurrent = 6;

std::optional<QString> storedString(const QSettings &store, const QString &key)
{
    const QVariant v = store.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<int> storedInt(const QSettings &store, const QString &key)
{
    const QVariant v = store.value(key);
    bool ok = false;
    qlonglong n = 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        n = v.toLongLong(&ok);
        break;
    case QMetaType::QString:
        // QVariant's own conversion would wrap an out-of-range text.
        n = v.toString().toInt(&ok);
        break;
    default:
        break;
    }
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

std::optional<bool> storedBool(const QSettings &store, const QString &key)
{
    const QVariant v = store.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = v.toString().toLower();
    if (text == u"true"_s || text == u"1"_s)
        return true;
    if (text == u"false"_s || text == u"0"_s)
        return false;
    return std::nullopt;
}

} // namespace

AppSettings::AppSettings(QObject *parent)
    : QObject(parent),
      m_store(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, u"Vandrel"_s, u"Vandrel"_s))
{
    load();
}

AppSettings::AppSettings(const QString &storeFile, QObject *parent)
    : QObject(parent),
      m_store(std::make_unique<QSettings>(storeFile, QSettings::NativeFormat))
{
    load();
}

AppSettings::~AppSettings() = default;

void AppSettings::load()
{
    const std::optional<QString> folder = storedString(*m_store, keyDownloadDirectory);
    m_downloadDirectory = folder && !folder->isEmpty() ? *folder : AppPaths::defaultDownloads();
    // Used as stored: an out-of-range number is only clamped by the next assignment.
    m_maxConcurrent = storedInt(*m_store, keyMaxConcurrent).value_or(3);
    m_cookieBrowser =
        cookieBrowserFromRaw(storedString(*m_store, keyCookies).value_or(QString())).value_or(CookieBrowser::none);
    m_hoverEnabled = storedBool(*m_store, keyHoverEnabled).value_or(true);
    m_launchAtLogin = storedBool(*m_store, keyLaunchAtLogin).value_or(true);
    m_automation = automationChoiceFromRaw(storedString(*m_store, keyAutomation).value_or(QString()))
                       .value_or(AutomationChoice::unknown);
}

void AppSettings::setDownloadDirectory(const QString &folder)
{
    const QString old = m_downloadDirectory;
    m_downloadDirectory = folder;
    emit downloadDirectoryChanged();
    if (folder != old)
        save();
}

void AppSettings::setMaxConcurrent(int count)
{
    const int old = m_maxConcurrent;
    const int clamped = qBound(fewestConcurrent, count, mostConcurrent);
    m_maxConcurrent = clamped;
    emit maxConcurrentChanged();
    // A clamp saves even when the value ends where it was, so an out-of-range
    // stored number gets replaced.
    if (clamped != old || clamped != count)
        save();
}

void AppSettings::setCookieBrowser(CookieBrowser browser)
{
    const CookieBrowser old = m_cookieBrowser;
    m_cookieBrowser = browser;
    emit cookieBrowserChanged();
    if (browser != old)
        save();
}

void AppSettings::setHoverEnabled(bool enabled)
{
    const bool old = m_hoverEnabled;
    m_hoverEnabled = enabled;
    // Saved before the watchers hear of it, so a reaction finds it stored.
    if (enabled != old)
        save();
    emit hoverEnabledChanged();
}

void AppSettings::setLaunchAtLogin(bool enabled)
{
    const bool old = m_launchAtLogin;
    m_launchAtLogin = enabled;
    if (enabled != old)
        save();
    emit launchAtLoginChanged();
}

void AppSettings::setAutomation(AutomationChoice choice)
{
    const AutomationChoice old = m_automation;
    m_automation = choice;
    emit automationChanged();
    if (choice != old)
        save();
}

void AppSettings::setStatusNote(const QString &note)
{
    m_statusNote = note;
    emit statusNoteChanged();
}

void AppSettings::setCookieBrowserRaw(const QString &raw)
{
    if (const auto browser = cookieBrowserFromRaw(raw))
        setCookieBrowser(*browser);
}

void AppSettings::setAutomationRaw(const QString &raw)
{
    if (const auto choice = automationChoiceFromRaw(raw))
        setAutomation(*choice);
}

QVariantList AppSettings::cookieBrowserChoices() const
{
    QVariantList out;
    QList<CookieBrowser> offered = CookieBrowsers::selectable();
    // A choice stored by an older version (Safari) stays visible until changed.
    if (!offered.contains(m_cookieBrowser))
        offered.append(m_cookieBrowser);
    for (CookieBrowser b : offered)
        out.append(QVariantMap{{u"raw"_s, rawValue(b)}, {u"title"_s, CookieBrowsers::title(b)}});
    return out;
}

CookieBrowser AppSettings::effectiveCookieBrowser() const
{
    return m_cookieBrowser != CookieBrowser::none ? m_cookieBrowser : CookieBrowsers::lastUsed();
}

void AppSettings::save()
{
    m_store->setValue(keyDownloadDirectory, m_downloadDirectory);
    m_store->setValue(keyMaxConcurrent, m_maxConcurrent);
    m_store->setValue(keyCookies, rawValue(m_cookieBrowser));
    m_store->setValue(keyHoverEnabled, m_hoverEnabled);
    m_store->setValue(keyLaunchAtLogin, m_launchAtLogin);
    m_store->setValue(keyAutomation, rawValue(m_automation));
}
