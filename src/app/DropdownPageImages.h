#pragma once

#include <QString>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

class DownloadManager;

// The dropdown's pick-images action: the front browser's page address, that
// page fetched and its images handed to the download manager's page-image
// list, or a note saying why there are none.
namespace DropdownPageImages {

inline const QString noImagesNote =
    u"這個網頁沒有找到可下載的圖片。若圖片是網頁程式臨時畫出來的，請改在圖片上按綠色按鈕。"_s;
inline const QString noAddressNote = u"讀不到目前瀏覽器的網址。請先打開網頁，並允許輔助使用。"_s;

// Called on a background thread; absent when no page address can be read.
using PageAddressReader = std::function<std::optional<QString>()>;

// GUI thread. Returns at once: the address is read and the page fetched and
// parsed on a pool thread; the manager's fields are written back on the GUI
// thread, and not at all once the manager is gone.
void pick(DownloadManager *manager, PageAddressReader readAddress);

} // namespace DropdownPageImages
