#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// The user-facing texts shared across the system, one constant each. Texts that
// belong to a single place (friendly failure wording, site names, parser
// failures, page-image notes) and all log lines live where they are used.
// The texts are exact: full-width punctuation, the one-character ellipsis and
// the spaces are part of them.
namespace Copy {
inline const QString appName = u"飛梭"_s;
// The menu entry's and the login item's one-line description.
inline const QString appComment = u"把網頁上的影片和圖片存到你的電腦"_s;
inline const QString hoverSwitch = u"懸停下載按鈕"_s;
inline const QString quit = u"結束 飛梭"_s;
inline const QString endShort = u"結束"_s;
inline const QString pickImages = u"選擇這個網頁的圖片…"_s;
inline const QString downloadSelected = u"下載選取的"_s;
inline const QString downloadAllImages = u"全部下載"_s;
inline const QString tipDownload = u"一鍵下載最高畫質"_s;
inline const QString tipRunning = u"下載中"_s;
inline const QString tipDone = u"點一下在檔案管理員顯示；按住 Alt 再點則重新下載"_s;
inline const QString tipRetry = u"點一下重試"_s;
inline const QString pastePlaceholder = u"貼上網址下載"_s;
inline const QString chooseFolder = u"選擇資料夾…"_s;
inline const QString choose = u"選擇"_s;
inline const QString chooseFolderMessage = u"選擇下載檔案要存放的資料夾"_s;
inline const QString emptyQueue = u"還沒有下載。把滑鼠移到網頁上的影片或圖片，按綠色按鈕，或在上面貼上網址。"_s;
inline const QString clearDone = u"清除已完成"_s;
inline const QString statusQueued = u"等待中"_s;
inline const QString statusRunning = u"下載中"_s;
inline const QString statusDone = u"完成"_s;
inline const QString statusFailed = u"失敗"_s;
inline const QString statusCancelled = u"已取消"_s;
inline const QString resolving = u"解析網址…"_s;
inline const QString merging = u"合併影音…"_s;
inline const QString tryingAnother = u"改試另一個畫質…"_s;
inline const QString badURL = u"請貼上以 http 或 https 開頭的網址。"_s;
inline const QString blockedURL = u"這個網址不能下載。"_s;
inline const QString toolsMissing = u"下載工具還沒準備好。請到設定按「安裝下載工具」，並保持網路連線。"_s;
inline const QString nothingFound = u"找不到可下載的影片或圖片。若是私人帳號，請到設定開啟瀏覽器登入狀態。"_s;
inline const QString finishedBodyPrefix = u"下載完成："_s;
inline const QString settingsTitle = u"設定"_s;
inline const QString concurrent = u"同時下載數量"_s;
inline const QString cookies = u"使用瀏覽器登入狀態"_s;
inline const QString cookiesHelp =
    u"開啟後，下載時會使用該瀏覽器已登入的帳號（例如非公開的 Instagram）。桌面的鑰匙圈可能會要求解鎖，請輸入登入密碼。"_s;
inline const QString cookiesOff = u"不使用"_s;
inline const QString cookiesChrome = u"Chrome"_s;
inline const QString cookiesSafari = u"Safari"_s;
inline const QString cookiesChromium = u"Chromium"_s;
inline const QString cookiesFirefox = u"Firefox"_s;
inline const QString launch = u"開機時自動啟動"_s;
inline const QString installTools = u"安裝下載工具"_s;
inline const QString recheckAccess = u"重新檢查輔助使用權限"_s;
inline const QString loginItemFailed = u"無法設定開機自動啟動。請確認 ~/.config/autostart 資料夾可以寫入後再試。"_s;
inline const QString permissionTitle = u"需要開啟「輔助使用」"_s;
inline const QString permissionBody =
    u"飛梭要在你把滑鼠移到影片或圖片上時，顯示下載按鈕。這需要開啟桌面的「輔助使用」功能。我們只用來判斷滑鼠下面是不是影片或圖片，不會讀取密碼，也不會操作你的電腦。"_s;
// Two numbered lines, joined by a line feed, none after the last: what the
// button does (the switch is stored in the desktop's settings for good) and
// what only the user can do.
inline const QString permissionSteps =
    u"1. 按下面的按鈕，飛梭會開啟桌面的「輔助使用」。這個開關會記在桌面設定裡，只需要按這一次。\n"
    u"2. 在這之前就開著的瀏覽器，請完全關閉後重新開啟一次。"_s;
// Under the steps: the settings program the button also opens (%1, its name), or that there is none.
inline const QString permissionOpensSettings = u"按鈕也會打開「%1」，在那裡可以看到這個開關。"_s;
inline const QString permissionNoSettings = u"這個桌面沒有輔助使用的設定程式，按鈕不會打開其他視窗。"_s;
inline const QString openPrivacy = u"開啟輔助使用"_s;
inline const QString later = u"稍後再說"_s;
// The permission window once trust has arrived.
inline const QString permissionGrantedTitle = u"「輔助使用」已開啟"_s;
inline const QString permissionGrantedBody =
    u"在開啟之前就開著的瀏覽器，請完全關閉後重新開啟一次，飛梭才看得到它的網頁。"_s;
// Under the hover switch while accessibility is off.
inline const QString hoverNeedsAccess = u"「輔助使用」還沒開啟，懸停下載按鈕暫時不會出現。"_s;
inline const QString quitConfirmTitle = u"還有項目正在下載"_s;
inline const QString quitConfirmBody = u"結束後，進行中的下載會停止。"_s;
inline const QString keepDownloading = u"繼續下載"_s;
inline const QString toolsDownloading = u"正在下載 yt-dlp 與 ffmpeg（只需一次）…"_s;
inline const QString toolsReady = u"下載工具已準備好"_s;
inline const QString toolsFailed = u"無法下載工具，請檢查網路後再試。"_s;
inline const QString notInstalled = u"未安裝"_s;
inline const QString usingSystem = u"使用這台電腦上已有的程式"_s;
inline const QString notifyDone = u"下載完成"_s;
inline const QString showNotificationName = u"app.vandrel.showQueue"_s;
} // namespace Copy
