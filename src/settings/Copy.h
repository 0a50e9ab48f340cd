#pragma once

#include <QString>

// The user-facing texts shared across the system, one constant each. Texts that
// belong to a single place (friendly failure wording, site names, parser
// failures, page-image notes) and all log lines live where they are used.
// The texts are exact: full-width punctuation, the one-character ellipsis and
// the spaces are part of them.
namespace Copy {
inline const QString appName = u"飛梭"_qs;
inline const QString hoverSwitch = u"懸停下載按鈕"_qs;
inline const QString quit = u"結束 飛梭"_qs;
inline const QString endShort = u"結束"_qs;
inline const QString pickImages = u"選擇這個網頁的圖片…"_qs;
inline const QString downloadSelected = u"下載選取的"_qs;
inline const QString downloadAllImages = u"全部下載"_qs;
inline const QString tipDownload = u"一鍵下載最高畫質"_qs;
inline const QString tipRunning = u"下載中"_qs;
inline const QString tipDone = u"點一下在 Finder 顯示；按住 Option 再點則重新下載"_qs;
inline const QString tipRetry = u"點一下重試"_qs;
inline const QString pastePlaceholder = u"貼上網址下載"_qs;
inline const QString chooseFolder = u"選擇資料夾…"_qs;
inline const QString choose = u"選擇"_qs;
inline const QString chooseFolderMessage = u"選擇下載檔案要存放的資料夾"_qs;
inline const QString emptyQueue = u"還沒有下載。把滑鼠移到網頁上的影片或圖片，按綠色按鈕，或在上面貼上網址。"_qs;
inline const QString clearDone = u"清除已完成"_qs;
inline const QString statusQueued = u"等待中"_qs;
inline const QString statusRunning = u"下載中"_qs;
inline const QString statusDone = u"完成"_qs;
inline const QString statusFailed = u"失敗"_qs;
inline const QString statusCancelled = u"已取消"_qs;
inline const QString resolving = u"解析網址…"_qs;
inline const QString merging = u"合併影音…"_qs;
inline const QString tryingAnother = u"改試另一個畫質…"_qs;
inline const QString badURL = u"請貼上以 http 或 https 開頭的網址。"_qs;
inline const QString blockedURL = u"這個網址不能下載。"_qs;
inline const QString toolsMissing = u"下載工具還沒準備好。請到設定按「安裝下載工具」，並保持網路連線。"_qs;
inline const QString nothingFound = u"找不到可下載的影片或圖片。若是私人帳號，請到設定開啟瀏覽器登入狀態。"_qs;
inline const QString finishedBodyPrefix = u"下載完成："_qs;
inline const QString settingsTitle = u"設定"_qs;
inline const QString concurrent = u"同時下載數量"_qs;
inline const QString cookies = u"使用瀏覽器登入狀態"_qs;
inline const QString cookiesHelp = u"開啟後，下載時會使用該瀏覽器已登入的帳號（例如非公開的 Instagram）。macOS 可能會詢問鑰匙圈權限，請按「允許」。"_qs;
inline const QString cookiesOff = u"不使用"_qs;
inline const QString cookiesChrome = u"Chrome"_qs;
inline const QString cookiesSafari = u"Safari"_qs;
inline const QString launch = u"開機時自動啟動"_qs;
inline const QString installTools = u"安裝下載工具"_qs;
inline const QString recheckAccess = u"重新檢查輔助使用權限"_qs;
inline const QString allowAutomation = u"允許讀取瀏覽器網址"_qs;
inline const QString loginNeedsApproval = u"請到「系統設定 → 一般 → 登入項目與擴充功能」允許飛梭。"_qs;
inline const QString loginItemFailed = u"無法設定開機自動啟動。請把 App 移到「應用程式」資料夾後再試。"_qs;
inline const QString permissionTitle = u"需要開啟「輔助使用」"_qs;
inline const QString permissionBody = u"飛梭要在你把滑鼠移到影片或圖片上時，顯示下載按鈕。這需要 macOS 的「輔助使用」權限。我們只用來判斷滑鼠下面是不是影片或圖片，不會讀取密碼，也不會操作你的電腦。"_qs;
// Four numbered lines, joined by line feeds, none after the last.
inline const QString permissionSteps = u"1. 按下面的按鈕，系統會打開「系統設定」。\n"
                                       u"2. 進入「隱私權與安全性」→「輔助使用」。\n"
                                       u"3. 打開「飛梭」的開關。如果列表裡沒有，按 + 把這個 App 加進去。\n"
                                       u"4. 回到這裡即可，視窗會自己關閉。"_qs;
inline const QString openPrivacy = u"打開系統設定"_qs;
inline const QString later = u"稍後再說"_qs;
inline const QString autoTitle = u"需要「自動化」權限才能讀取網址"_qs;
inline const QString autoBody = u"若輔助使用讀不到瀏覽器網址列，飛梭會請 Safari 或 Chrome 告訴它你正在看哪一頁。macOS 接著會詢問自動化權限，請按「允許」。這只用來知道頁面網址，不會改動網頁。"_qs;
inline const QString autoContinue = u"繼續"_qs;
inline const QString notNow = u"先不要"_qs;
inline const QString quitConfirmTitle = u"還有項目正在下載"_qs;
inline const QString quitConfirmBody = u"結束後，進行中的下載會停止。"_qs;
inline const QString keepDownloading = u"繼續下載"_qs;
inline const QString toolsDownloading = u"正在下載 yt-dlp 與 ffmpeg（只需一次）…"_qs;
inline const QString toolsReady = u"下載工具已準備好"_qs;
inline const QString toolsFailed = u"無法下載工具，請檢查網路後再試。"_qs;
inline const QString notInstalled = u"未安裝"_qs;
inline const QString usingSystem = u"使用這台 Mac 上已有的程式"_qs;
inline const QString notifyDone = u"下載完成"_qs;
inline const QString showNotificationName = u"app.vandrel.showQueue"_qs;
} // namespace Copy
