// Starts a program and reports, in milliseconds, how long until its tray icon
// is embedded in the tray host and viewable, as the X server sees it: a
// window whose WM_CLASS instance is the given name, below a top-level window
// (the host's), and mapped together with every window above it. The tree is
// read about once a millisecond. The program is then stopped with SIGTERM.
// Usage: tray_icon_watch INSTANCE PROGRAM [ARGUMENTS...]
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The started program, stopped too when this watcher is interrupted.
volatile pid_t watched = 0;

void onSignal(int signal)
{
    if (watched > 0)
        kill(watched, SIGTERM);
    _exit(128 + signal);
}

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void sleepMs(long ms)
{
    const timespec pause{0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}

xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool trayHostRuns(xcb_connection_t *x, xcb_atom_t selection)
{
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr), &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

// The viewable windows one level below each of `parents`.
std::vector<xcb_window_t> viewableChildren(xcb_connection_t *x, const std::vector<xcb_window_t> &parents)
{
    std::vector<xcb_query_tree_cookie_t> trees;
    for (xcb_window_t w : parents)
        trees.push_back(xcb_query_tree(x, w));
    std::vector<xcb_window_t> children;
    for (xcb_query_tree_cookie_t cookie : trees) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, cookie, nullptr), &std::free);
        if (!tree)
            continue;
        const xcb_window_t *list = xcb_query_tree_children(tree.get());
        children.insert(children.end(), list, list + xcb_query_tree_children_length(tree.get()));
    }
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    for (xcb_window_t w : children)
        attributes.push_back(xcb_get_window_attributes(x, w));
    std::vector<xcb_window_t> viewable;
    for (size_t i = 0; i < children.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(x, attributes[i], nullptr),
                                                   &std::free);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
            viewable.push_back(children[i]);
    }
    return viewable;
}

// True when a viewable window of that WM_CLASS instance sits below a top-level window.
bool iconEmbedded(xcb_connection_t *x, xcb_window_t root, const std::string &instance)
{
    std::vector<xcb_window_t> level = viewableChildren(x, {root});
    // The host's own windows (a panel, the socket it embeds into) are a few levels deep.
    for (int depth = 2; depth <= 4 && !level.empty(); ++depth) {
        level = viewableChildren(x, level);
        std::vector<xcb_get_property_cookie_t> classes;
        for (xcb_window_t w : level)
            classes.push_back(xcb_get_property(x, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
        for (xcb_get_property_cookie_t cookie : classes) {
            Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(x, cookie, nullptr), &std::free);
            if (!p)
                continue;
            const auto *value = static_cast<const char *>(xcb_get_property_value(p.get()));
            const std::string first(value, strnlen(value, size_t(xcb_get_property_value_length(p.get()))));
            if (first == instance)
                return true;
        }
    }
    return false;
}

void stop(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        sleepMs(10);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tray_icon_watch INSTANCE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string instance = argv[1];
    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    const xcb_atom_t tray = atom(x, selection.c_str());
    for (int i = 0; !trayHostRuns(x, tray); ++i) {
        if (i == 1000) {
            std::fprintf(stderr, "no tray host owns %s\n", selection.c_str());
            return 1;
        }
        sleepMs(10);
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const double start = nowMs();
    pid_t child = 0;
    if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    watched = child;
    while (!iconEmbedded(x, root, instance)) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "%s ended before its icon was embedded\n", argv[2]);
            return 1;
        }
        if (nowMs() - start > 30000) {
            std::fprintf(stderr, "no icon embedded within 30 s\n");
            stop(child);
            return 1;
        }
        sleepMs(1);
    }
    std::printf("%.1f\n", nowMs() - start);
    std::fflush(stdout);
    stop(child);
    xcb_disconnect(x);
    return 0;
}
