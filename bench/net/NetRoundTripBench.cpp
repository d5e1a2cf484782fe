// Prints the cost of a call through TNetConnection (its wait, JSON encoding and decoding,
// write-back) next to the floor: the same bytes the connection sends, written on a bare
// kept-alive blocking socket, and the answer read back only as far as its Content-Length says,
// left unparsed. Both the wall time and this process's CPU time per call are shown: a client
// that spins while it waits burns CPU the bare one does not.
//
// The two kinds of call alternate, so that both meet the same load on the machine; the figures
// are per call.
//
//   bench_net_roundtrip [calls of each kind, default 5000]

#include "AppServerProcess.h"

#include "protocol/ReleaseServiceCalls.h"
#include "protocol/ServerObjectNames.h"

#include "context/LoginContext.h"
#include "net/ServerLogin.h"
#include "net/TNetConnection.h"

#include "core/VariantJson.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Starts the application server, logs in, and times one small service call made in two ways
// against it: through the client's connection class and as prepared bytes on a plain socket. Both
// ways are wrapped as callables and handed to the same timing helper, which yields a wall time and
// a CPU time per call. Untimed pairs run first, then the measured pairs, and the four sample lists
// are reduced to median, p90 and mean. The login has to come before both ways, since the
// connection works under the login context and the prepared bytes carry the session token.
struct Figures
{
    double median = 0;
    double p90 = 0;
    double mean = 0;
};

// Needs at least one value. Picks by index from a sorted copy: 5000 samples give index 2500 for
// the median and 4500 for p90. The mean takes in every sample, so rare slow calls show there even
// when the median hides them.
Figures figuresOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    Figures figures;
    figures.median = values[values.size() / 2];
    figures.p90 = values[values.size() * 9 / 10];
    double sum = 0;
    for (const double value : values)
        sum += value;
    figures.mean = sum / double(values.size());
    return figures;
}

// This clock adds up the CPU time of all threads of this process. The server runs in a process of
// its own, so its work is not in the figure. A reading of 2 s and 500,000 ns gives 2,000,500 µs.
double cpuMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1000.0;
}

// Microseconds one call takes, of the wall clock and of this process's CPU.
template<class Call>
double timeCall(Call call, std::vector<double> &cpu)
{
    QElapsedTimer timer;
    // The CPU readings enclose the wall timer, so the cost of taking them stays out of the wall
    // time. The wall time is returned and the CPU time appended to the caller's list, one entry
    // per call.
    const double cpuBefore = cpuMicroseconds();
    timer.start();
    call();
    const double wall = double(timer.nsecsElapsed()) / 1000.0;
    cpu.push_back(cpuMicroseconds() - cpuBefore);
    return wall;
}

// One blocking socket, Nagle off as the connection has it; each exchange writes the request
// bytes and reads until the answer's head and its Content-Length bytes are in.
class BareSocket
{
public:
    // Takes a dotted IPv4 address or "localhost", which is mapped by hand because inet_pton does
    // no name lookup. The steps are chained with ||, so the first that fails skips the rest and
    // ends the process with 1.
    BareSocket(const QString &host, int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        const QByteArray ip =
            host == QLatin1String("localhost") ? QByteArray("127.0.0.1") : host.toLatin1();
        const int on = 1;
        if (m_socket < 0 || ::inet_pton(AF_INET, ip.constData(), &address.sin_addr) != 1
            || ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0
            || ::connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            std::fprintf(stderr, "bare socket: no connection to %s:%d\n", ip.constData(), port);
            std::exit(1);
        }
    }
    ~BareSocket() { ::close(m_socket); }
    // The object owns the descriptor and closes it on destruction; a copy would close the same
    // number a second time.
    BareSocket(const BareSocket &) = delete;
    BareSocket &operator=(const BareSocket &) = delete;

    // The answer's body size.
    std::size_t exchange(const std::string &request)
    {
        // send may take only part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE that would kill the process.
        for (std::size_t sent = 0; sent < request.size();) {
            const ssize_t n =
                ::send(m_socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                fail("send");
            sent += std::size_t(n);
        }
        // Drops the previous answer but usually keeps the buffer's memory for the next one. This
        // relies on one answer per request, with nothing of a later answer read along with it.
        m_answer.clear();
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        for (;;) {
            if (headEnd == std::string::npos) {
                // Searched from the start after each chunk, because the blank line may be split
                // between two reads.
                headEnd = m_answer.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    // The match is exact in case and spacing, and a hit beyond the head is refused
                    // because it would lie in the body. The 16 added below is the length of the
                    // searched text, so the number starts right after it.
                    const std::size_t field = m_answer.find("Content-Length: ");
                    if (field == std::string::npos || field > headEnd)
                        fail("no Content-Length");
                    length = std::size_t(std::atol(m_answer.c_str() + field + 16));
                }
            }
            // The 4 is the blank line's own "\r\n\r\n". With the head ending at 150 and a length
            // of 60, the answer is complete at 214 bytes. Checking before recv matters: once all
            // bytes are in, another blocking read would wait for data that does not come.
            if (headEnd != std::string::npos && m_answer.size() >= headEnd + 4 + length)
                return length;
            char chunk[16384];
            const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
            // Zero means the peer closed the connection before the answer was complete, so it
            // counts as a failure like an error does.
            if (n <= 0)
                fail("recv");
            m_answer.append(chunk, std::size_t(n));
        }
    }

private:
    [[noreturn]] static void fail(const char *what)
    {
        std::fprintf(stderr, "bare exchange failed: %s\n", what);
        std::exit(1);
    }

    int m_socket = -1;
    std::string m_answer;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // At least 10 calls, also when the argument is not a number, so the figures always have
    // samples.
    const int calls = argc > 1 ? std::max(10, std::atoi(argv[1])) : 5000;

#ifdef APPSERVER_DEFAULT_BIN
    if (qEnvironmentVariableIsEmpty("APPSERVER_BIN"))
        qputenv("APPSERVER_BIN", APPSERVER_DEFAULT_BIN);
#endif
    AppServerProcess server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "the application server did not start: %s\n",
                     qPrintable(server.errorString()));
        return 1;
    }

    try {
        LoginContext context;
        context.operatorCode = QStringLiteral("ADMIN");
        context.serverHost = server.host();
        context.serverPort = server.port();
        context.sessionToken =
            serverLogin(server.host(), server.port(), context.operatorCode, server.demoPassword());
        setLoginContext(context);

        TNetConnection connection;
        connection.setServerName(LibCardProdServerName);
        connection.setHost(server.host());
        connection.setPort(server.port());
        connection.Open();
        const QString code = QStringLiteral("LRCD");
        const auto viaConnection = [&] {
            getAutorizacao(connection, code);
        };

        // The very bytes the connection sends.
        nlohmann::json request;
        // The order of these assignments does not matter: nlohmann::json keeps object keys sorted,
        // so dump gives the same text either way.
        request["session"] = context.sessionToken.toStdString();
        request["object"] = LibCardProdServerName.toStdString();
        request["method"] = "getAutorizacao";
        request["args"] = nlohmann::json::array({variantToJson(Variant(code))});
        const std::string body = request.dump();
        // Built once outside the timed part, so the bare side pays for no JSON encoding.
        // Content-Length is the byte count of the dumped UTF-8 text, not a count of characters.
        const std::string bytes = "POST /call HTTP/1.1\r\nHost: " + server.host().toStdString()
            + ':' + std::to_string(server.port())
            + "\r\nContent-Type: application/json\r\nConnection: keep-alive\r\n"
              "Content-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
        BareSocket bare(server.host(), server.port());
        std::size_t answerBytes = 0;
        const auto viaRawHttp = [&] {
            answerBytes = bare.exchange(bytes);
        };

        // 200 untimed pairs, so that first-call costs on either side stay out of the samples.
        for (int i = 0; i < 200; ++i) {
            viaConnection();
            viaRawHttp();
        }
        std::vector<double> connectionTimes;
        std::vector<double> rawTimes;
        std::vector<double> connectionCpu;
        std::vector<double> rawCpu;
        connectionTimes.reserve(std::size_t(calls));
        rawTimes.reserve(std::size_t(calls));
        for (int i = 0; i < calls; ++i) {
            connectionTimes.push_back(timeCall(viaConnection, connectionCpu));
            rawTimes.push_back(timeCall(viaRawHttp, rawCpu));
        }

        const Figures connectionUs = figuresOf(connectionTimes);
        const Figures rawUs = figuresOf(rawTimes);
        const Figures connectionCpuUs = figuresOf(connectionCpu);
        const Figures rawCpuUs = figuresOf(rawCpu);
        // Both sizes are those of the bodies alone, without the HTTP heads; the answer size is
        // that of the last bare exchange.
        std::printf("getAutorizacao(\"LRCD\") round trip, %d calls of each kind, request %zu "
                    "bytes, answer %zu bytes\n",
                    calls, body.size(), answerBytes);
        std::printf("                       median us   p90 us  mean us\n");
        std::printf("  TNetConnection       %9.1f %8.1f %8.1f\n", connectionUs.median,
                    connectionUs.p90, connectionUs.mean);
        std::printf("  bare socket          %9.1f %8.1f %8.1f\n", rawUs.median, rawUs.p90,
                    rawUs.mean);
        // Medians keep a few calls delayed by the machine from moving the ratio: 105 µs against
        // 100 µs prints 1.05x.
        std::printf("  ratio of medians     %9.2fx (target <= 1.1x)\n",
                    connectionUs.median / rawUs.median);
        std::printf("CPU time of this process per call\n");
        std::printf("                       median us   p90 us  mean us\n");
        std::printf("  TNetConnection       %9.1f %8.1f %8.1f\n", connectionCpuUs.median,
                    connectionCpuUs.p90, connectionCpuUs.mean);
        std::printf("  bare socket          %9.1f %8.1f %8.1f\n", rawCpuUs.median, rawCpuUs.p90,
                    rawCpuUs.mean);
        // Both sides made the same number of calls, so the ratio of means equals the ratio of
        // total CPU time, occasional expensive calls included.
        std::printf("  ratio of means       %9.2fx (target <= 1.3x)\n",
                    connectionCpuUs.mean / rawCpuUs.mean);
        connection.Close();
        serverLogout(server.host(), server.port(), context.sessionToken);
    } catch (const std::exception &error) {
        // Exceptions from the login or from calls through the connection end here with exit code
        // 1; the bare socket's failures leave the process directly and do not pass this way.
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
