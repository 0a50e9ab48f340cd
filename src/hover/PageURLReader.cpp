#include "hover/PageURLReader.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using namespace std::chrono_literals;

constexpr auto skipWindow = 1500ms;
constexpr auto freshWindow = 2000ms;
constexpr int maxDepth = 8;
constexpr qsizetype maxChildren = 30;

bool isHTTPAddress(const std::optional<QString> &text)
{
    return text && (text->startsWith(u"http://"_s) || text->startsWith(u"https://"_s));
}

} // namespace

PageURLReader::PageURLReader(AXHelper &helper, std::function<Clock::time_point()> clock)
    : ax(helper),
      now(std::move(clock))
{ }

std::optional<QString> PageURLReader::cached(qint32 pid) const
{
    std::lock_guard guard(lock);
    if (cachedPID == pid && cachedAt != Clock::time_point::min() && now() - cachedAt < freshWindow)
        return cachedURL;
    return std::nullopt;
}

void PageURLReader::refresh(qint32 pid, const QString &appName, BrowserFamily family, AutomationChoice automation,
                            bool allowScript)
{
    {
        std::lock_guard guard(lock);
        if (cachedPID == pid && cachedAt != Clock::time_point::min() && now() - cachedAt < skipWindow)
            return;
    }

    std::optional<QString> found;
    const AXElement app = ax.application(pid);
    const AXHelper::ElementRead focused = ax.elementAttribute(app, u"AXFocusedWindow"_s);
    if (!focused.failed) {
        if (focused.element)
            found = search(focused.element);
    } else {
        const QList<AXElement> windows = ax.elementList(app, u"AXWindows"_s);
        if (!windows.isEmpty() && windows.first())
            found = search(windows.first());
    }
    if (found) {
        std::lock_guard guard(lock);
        cachedPID = pid;
        cachedURL = found;
        cachedAt = now();
        return;
    }

    const bool scriptable = family == BrowserFamily::safari || family == BrowserFamily::chromium;
    if (!allowScript || automation != AutomationChoice::allowed || !scriptable)
        return;
    {
        std::lock_guard guard(lock);
        if (scriptInFlight)
            return;
        scriptInFlight = true;
    }
    // The query answers at once here, so it runs in place of a queue.
    const auto answer = appleScriptURL(appName, family);
    std::lock_guard guard(lock);
    scriptInFlight = false;
    if (answer) {
        cachedPID = pid;
        cachedURL = answer;
        cachedAt = now();
    }
}

std::optional<QString> PageURLReader::search(const AXElement &element, int depth)
{
    // Chromium's address field hides "http://" and "www.", so its text
    // answers only when no page anywhere below says its own address.
    std::optional<QString> fieldAddress;
    if (auto page = searchPage(element, depth, fieldAddress))
        return page;
    return fieldAddress;
}

std::optional<QString> PageURLReader::searchPage(const AXElement &element, int depth,
                                                 std::optional<QString> &fieldAddress)
{
    if (depth >= maxDepth || !element)
        return std::nullopt;
    // Role and children in one round. A survey's role leaves out what a
    // page's media tag makes of an element, which only ever turns it into
    // media: the roles looked for here are read again in full.
    const AXHelper::Survey look = ax.survey({element}, true, false, true);
    QString role = look.roles.value(0);
    if (role == u"AXWebArea"_s || role == u"AXTextField"_s || role == u"AXComboBox"_s)
        role = ax.role(element);
    if (role == u"AXWebArea"_s) {
        const auto url = ax.string(element, u"AXURL"_s);
        if (isHTTPAddress(url))
            return url;
        const auto document = ax.string(element, u"AXDocument"_s);
        if (isHTTPAddress(document))
            return document;
    }
    if (!fieldAddress && (role == u"AXTextField"_s || role == u"AXComboBox"_s)) {
        const QString label = (ax.string(element, u"AXDescription"_s).value_or(QString()) + u' '
                               + ax.string(element, u"AXRoleDescription"_s).value_or(QString()))
                                  .toLower();
        static const QStringList words{u"address"_s, u"search"_s, u"網址"_s, u"地址"_s, u"搜尋"_s};
        if (std::any_of(words.cbegin(), words.cend(), [&](const QString &w) { return label.contains(w); })) {
            if (const auto value = ax.string(element, u"AXValue"_s))
                fieldAddress = omnibox(*value);
        }
    }
    for (const AXElement &child : look.children.value(0).mid(0, maxChildren)) {
        if (auto address = searchPage(child, depth + 1, fieldAddress))
            return address;
    }
    return std::nullopt;
}

std::optional<QString> PageURLReader::omnibox(const QString &value)
{
    const QString text = value.trimmed();
    if (text.startsWith(u"http://"_s) || text.startsWith(u"https://"_s))
        return text;
    if (!text.contains(u' ') && text.contains(u'.'))
        return u"https://"_s + text;
    return std::nullopt;
}

std::optional<QString> PageURLReader::appleScriptURL(const QString &, BrowserFamily) { return std::nullopt; }
