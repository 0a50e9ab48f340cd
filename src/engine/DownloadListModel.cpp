#include "engine/DownloadListModel.h"

#include "engine/DownloadItem.h"

DownloadListModel::DownloadListModel(QObject *parent) : QAbstractListModel(parent) { }

void DownloadListModel::insertAtTop(DownloadItem *item)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_items.prepend(item);
    endInsertRows();
    follow(item);
}

QList<DownloadItem *> DownloadListModel::removeIf(const std::function<bool(const DownloadItem &)> &matches)
{
    QList<DownloadItem *> removed;
    // From the bottom up, so the rows still to visit keep their numbers.
    for (qsizetype row = m_items.size() - 1; row >= 0; --row) {
        if (!matches(*m_items[row]))
            continue;
        beginRemoveRows(QModelIndex(), int(row), int(row));
        DownloadItem *item = m_items.takeAt(row);
        endRemoveRows();
        disconnect(item, nullptr, this, nullptr);
        removed.prepend(item);
    }
    return removed;
}

int DownloadListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant DownloadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const DownloadItem *item = m_items[index.row()];
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(const_cast<DownloadItem *>(item));
    case IdRole:
        return item->idText();
    case SourceURLRole:
        return item->sourceURL();
    case Qt::DisplayRole:
    case TitleRole:
        return item->title();
    case FilenameRole:
        return item->filename();
    case SiteLabelRole:
        return item->siteLabel();
    case StatusRole:
        return int(item->status());
    case StatusLabelRole:
        return item->statusLabel();
    case ProgressRole:
        return item->progress();
    case SpeedTextRole:
        return item->speedText();
    case DetailRole:
        return item->detail();
    case ErrorMessageRole:
        return item->errorMessageText();
    case FilePathRole:
        return item->filePathText();
    case ThumbnailURLRole:
        return item->thumbnailURLText();
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadListModel::roleNames() const
{
    return {
        {ItemRole, "item"},           {IdRole, "itemId"},
        {SourceURLRole, "sourceURL"}, {TitleRole, "title"},
        {FilenameRole, "filename"},   {SiteLabelRole, "siteLabel"},
        {StatusRole, "status"},       {StatusLabelRole, "statusLabel"},
        {ProgressRole, "progress"},   {SpeedTextRole, "speedText"},
        {DetailRole, "detail"},       {ErrorMessageRole, "errorMessage"},
        {FilePathRole, "filePath"},   {ThumbnailURLRole, "thumbnailURL"},
    };
}

void DownloadListModel::follow(DownloadItem *item)
{
    const auto on = [this, item](auto signal, QList<int> roles) {
        connect(item, signal, this, [this, item, roles] { announce(item, roles); });
    };
    on(&DownloadItem::titleChanged, {TitleRole, Qt::DisplayRole});
    on(&DownloadItem::filenameChanged, {FilenameRole});
    on(&DownloadItem::siteLabelChanged, {SiteLabelRole});
    on(&DownloadItem::statusChanged, {StatusRole, StatusLabelRole});
    on(&DownloadItem::progressChanged, {ProgressRole});
    on(&DownloadItem::speedTextChanged, {SpeedTextRole});
    on(&DownloadItem::detailChanged, {DetailRole});
    on(&DownloadItem::errorMessageChanged, {ErrorMessageRole});
    on(&DownloadItem::filePathChanged, {FilePathRole});
    on(&DownloadItem::thumbnailURLChanged, {ThumbnailURLRole});
}

void DownloadListModel::announce(DownloadItem *item, const QList<int> &roles)
{
    const qsizetype row = m_items.indexOf(item);
    if (row < 0)
        return;
    const QModelIndex at = index(int(row));
    emit dataChanged(at, at, roles);
}
