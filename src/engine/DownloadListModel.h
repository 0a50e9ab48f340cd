#pragma once

#include <QAbstractListModel>
#include <QList>

#include <functional>

class DownloadItem;

// The queue as the views see it: the items newest first, one row each, with a
// role per published field. Lives on the GUI thread with its manager, which
// is the only writer.
class DownloadListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        ItemRole = Qt::UserRole + 1,
        IdRole,
        SourceURLRole,
        TitleRole,
        FilenameRole,
        SiteLabelRole,
        StatusRole,
        StatusLabelRole,
        ProgressRole,
        SpeedTextRole,
        DetailRole,
        ErrorMessageRole,
        FilePathRole,
        ThumbnailURLRole,
    };

    explicit DownloadListModel(QObject *parent = nullptr);

    const QList<DownloadItem *> &items() const { return m_items; }

    // Puts the item at row 0 and follows its changes.
    void insertAtTop(DownloadItem *item);
    // Drops the rows whose item matches, keeping the order of the rest, and
    // hands the dropped items back.
    QList<DownloadItem *> removeIf(const std::function<bool(const DownloadItem &)> &matches);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void follow(DownloadItem *item);
    void announce(DownloadItem *item, const QList<int> &roles);

    QList<DownloadItem *> m_items;
};
