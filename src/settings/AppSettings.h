#pragma once

#include "settings/AutomationChoice.h"
#include "settings/CookieBrowser.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

class QSettings;

// The user's preferences, observable by the views. Six are stored under
// "vandrel.<name>" ("vandrel.cookies" for the cookie browser); statusNote is
// transient. Lives on the main thread: every read and write happens there.
// Every assignment notifies, also of an equal value; saving happens only when
// a value really changed, and before the watchers hear of it.
class AppSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QString downloadDirectory READ downloadDirectory WRITE setDownloadDirectory NOTIFY downloadDirectoryChanged)
    Q_PROPERTY(int maxConcurrent READ maxConcurrent WRITE setMaxConcurrent NOTIFY maxConcurrentChanged)
    Q_PROPERTY(CookieBrowser cookieBrowser READ cookieBrowser WRITE setCookieBrowser NOTIFY cookieBrowserChanged)
    Q_PROPERTY(bool hoverEnabled READ hoverEnabled WRITE setHoverEnabled NOTIFY hoverEnabledChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(AutomationChoice automation READ automation WRITE setAutomation NOTIFY automationChanged)
    Q_PROPERTY(QString statusNote READ statusNote WRITE setStatusNote NOTIFY statusNoteChanged)
    // The two choices by raw value, for QML, which cannot see the C++ enums.
    Q_PROPERTY(QString cookieBrowserRaw READ cookieBrowserRaw WRITE setCookieBrowserRaw NOTIFY cookieBrowserChanged)
    Q_PROPERTY(QString automationRaw READ automationRaw WRITE setAutomationRaw NOTIFY automationChanged)
    // The picker's choices as maps {"raw", "title"}, in the order offered.
    Q_PROPERTY(QVariantList cookieBrowserChoices READ cookieBrowserChoices NOTIFY cookieBrowserChanged)

public:
    // The user's own store (~/.config/Vandrel/Vandrel.conf).
    explicit AppSettings(QObject *parent = nullptr);
    // A store in the given file, in the same format.
    explicit AppSettings(const QString &storeFile, QObject *parent = nullptr);
    ~AppSettings() override;

    QString downloadDirectory() const { return m_downloadDirectory; }
    void setDownloadDirectory(const QString &folder);

    int maxConcurrent() const { return m_maxConcurrent; }
    // Clamped to 1...6.
    void setMaxConcurrent(int count);

    CookieBrowser cookieBrowser() const { return m_cookieBrowser; }
    void setCookieBrowser(CookieBrowser browser);

    bool hoverEnabled() const { return m_hoverEnabled; }
    void setHoverEnabled(bool enabled);

    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool enabled);

    AutomationChoice automation() const { return m_automation; }
    void setAutomation(AutomationChoice choice);

    QString statusNote() const { return m_statusNote; }
    // Never stored.
    void setStatusNote(const QString &note);

    QString cookieBrowserRaw() const { return rawValue(m_cookieBrowser); }
    // A text that is no raw value is ignored.
    void setCookieBrowserRaw(const QString &raw);
    QString automationRaw() const { return rawValue(m_automation); }
    void setAutomationRaw(const QString &raw);
    QVariantList cookieBrowserChoices() const;

    // The browser whose cookies downloads use: the chosen one, or while the
    // choice is none, the one the hover monitor last saw in front.
    CookieBrowser effectiveCookieBrowser() const;

    // Writes the six stored fields; the store reaches the disk on its own.
    void save();

signals:
    void downloadDirectoryChanged();
    void maxConcurrentChanged();
    void cookieBrowserChanged();
    void hoverEnabledChanged();
    void launchAtLoginChanged();
    void automationChanged();
    void statusNoteChanged();

private:
    void load();

    std::unique_ptr<QSettings> m_store;
    QString m_downloadDirectory;
    int m_maxConcurrent = 3;
    CookieBrowser m_cookieBrowser = CookieBrowser::none;
    bool m_hoverEnabled = true;
    bool m_launchAtLogin = true;
    AutomationChoice m_automation = AutomationChoice::unknown;
    QString m_statusNote;
};
