#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Finds, installs and probes the two external programs, yt-dlp and ffmpeg, and
// publishes the paths in use and their status texts. One instance for the whole
// run; it lives on the GUI thread and its published fields change only there.
//
// installIfNeeded, install and ensureReady block their caller until the shared
// install has finished: call them from a background thread, never from the GUI
// thread (the install publishes through it). startInstall and
// startInstallIfNeeded do that for GUI callers.
class ToolInstaller : public QObject
{
    Q_OBJECT
    // Empty while no usable copy is known.
    Q_PROPERTY(QString ytDlpPath READ ytDlpPath NOTIFY ytDlpPathChanged)
    Q_PROPERTY(QString ffmpegPath READ ffmpegPath NOTIFY ffmpegPathChanged)
    Q_PROPERTY(QString ytDlpStatus READ ytDlpStatus NOTIFY ytDlpStatusChanged)
    Q_PROPERTY(QString ffmpegStatus READ ffmpegStatus NOTIFY ffmpegStatusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    // Where the tools come from. configured() gives the addresses and the
    // pinned ffmpeg digest of the build, and the usual system folders.
    struct Sources
    {
        // yt-dlp's one-folder zip; its release publishes SHA2-256SUMS beside it.
        QString ytDlpArchive;
        // A single gzip-compressed static ffmpeg, accepted only with this SHA-256.
        QString ffmpegArchive;
        QString ffmpegSha256;
        QStringList systemFolders;

        static Sources configured();
    };

    explicit ToolInstaller(Sources sources = Sources::configured(), QObject *parent = nullptr);
    ~ToolInstaller() override;

    // The two paths may be read from any thread.
    QString ytDlpPath() const;
    QString ffmpegPath() const;
    // GUI thread only.
    QString ytDlpStatus() const { return m_ytDlpStatus; }
    QString ffmpegStatus() const { return m_ffmpegStatus; }
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }

    // When both tools are ready only the labels are refreshed; otherwise joins
    // or starts the install and waits for it.
    void installIfNeeded();
    // Always joins or starts the install and waits; valid copies in the tool
    // folder are kept.
    void install();
    // Returns at once when both tools are ready; otherwise joins or starts the
    // install and waits for it. Callers check the paths afterwards.
    void ensureReady();

    Q_INVOKABLE void startInstall();
    Q_INVOKABLE void startInstallIfNeeded();

    // The path when an executable ELF file is there.
    static std::optional<QString> existing(const QString &path);
    // The first executable named so in the system folders.
    std::optional<QString> systemBinary(const QString &name) const;
    // The first non-empty line the program prints, cut to 90 characters;
    // Copy::usingSystem when it cannot be started or prints none.
    static QString versionLine(const QString &path, const QStringList &arguments);
    // Mode 0755; a failure is ignored.
    static void prepareExecutable(const QString &path);
    // Puts the file at the place, removing what was there; throws on failure.
    static void replace(const QString &newFile, const QString &place);

signals:
    void ytDlpPathChanged();
    void ffmpegPathChanged();
    void ytDlpStatusChanged();
    void ffmpegStatusChanged();
    void busyChanged();
    void messageChanged();

private:
    struct Task;
    using Obtained = std::pair<QString, QString>; // path, label

    bool binariesReady() const;
    void joinInstall();
    void refreshLabels();
    void installBody();
    Obtained obtainYtDlp();
    Obtained obtainFfmpeg();
    QString download(const QString &address);
    QString downloadChecked(const QString &address, const QString &sha256);

    void setPaths(const std::optional<QString> &ytDlp, const std::optional<QString> &ffmpeg);
    void setYtDlpStatus(const QString &status);
    void setFfmpegStatus(const QString &status);
    void setBusy(bool busy);
    void setMessage(const QString &message);

    const Sources m_sources;

    // Guards the two paths only: written on the GUI thread, read anywhere.
    mutable std::mutex m_pathsLock;
    QString m_ytDlpPath;
    QString m_ffmpegPath;

    QString m_ytDlpStatus;
    QString m_ffmpegStatus;
    bool m_busy = false;
    QString m_message;

    // Guards m_inflight only: the install every caller shares.
    std::mutex m_lock;
    std::shared_ptr<Task> m_inflight;
    // Calls still inside this object on other threads (started from the GUI
    // thread or made by runs); the destructor waits for them.
    std::atomic<int> m_callers{0};
};
