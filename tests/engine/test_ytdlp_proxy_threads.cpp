// The proxy when no thread can be had (a process limit reached): each
// connection is refused and the application goes on. Played in a child
// process of its own under a process limit it has already reached.
#include "engine/YtDlpProxy.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// The status line the proxy at `port` answers a connection with.
QByteArray statusFrom(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        char buffer[256];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, got);
    }
    ::close(fd);
    return answer.left(answer.indexOf("\r\n"));
}

TEST(YtDlpProxyThreads, NoThreadRefusesTheConnectionAndTheProcessGoesOn)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root is not held to the process limit: play an ordinary account.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const QString proxy = YtDlpProxy::url();
        if (proxy.isEmpty())
            ::_exit(3);
        // Every process of this account counts: no new thread from here on.
        const rlimit none{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(4);
        const auto port = quint16(QUrl(proxy).port());
        for (int i = 0; i < 3; ++i) {
            if (!statusFrom(port).startsWith("HTTP/1.1 503"))
                ::_exit(5);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
