#pragma once

#include "host_export.h"
#include "net/CallRequest.h"
#include "net/NetArg.h"

#include "core/Variant.h"

#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class HttpChannel;
struct HttpReply;
struct WireContext;

// The connection to one object of the application server: HTTP/1.1 with JSON bodies on a
// kept-alive socket, one call at a time.
//
// Calls are synchronous for the caller. The exchange runs on the caller's thread; while it waits
// for the socket, a local event loop runs in which windows keep painting and the busy animation
// keeps moving, and user input is dropped. A call made while another one on the same connection
// is still waiting (from a timer, say) is refused; so are opening and closing the connection
// meanwhile.
//
// ThrowException decides who raises a refusal that the server object reports inside its raw
// result ([code != 0, message, null]): when true the connection raises it itself (EHostError,
// not shown) and callers only see successful results; when false (the default) call() returns the
// raw result and the caller hands it to CheckResultServ. Failures of the transport and answers
// that break the wire protocol always raise EHostError, whatever ThrowException says.
class HOST_EXPORT TNetConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Host READ Host WRITE setHost)
    Q_PROPERTY(int Port READ Port WRITE setPort)
    Q_PROPERTY(QString ServerName READ ServerName WRITE setServerName)
    Q_PROPERTY(bool Connected READ Connected WRITE setConnected NOTIFY connectedChanged)
    Q_PROPERTY(bool ThrowException READ ThrowException WRITE setThrowException)
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout)

public:
    using BeforeConnectHandler = std::function<void(QObject *sender)>;

    static constexpr int defaultTimeoutMs = 60000;
    // How long an exchange runs before the wait cursor (and, when none runs, the busy animation)
    // shows, until it ends however it ends.
    static constexpr int waitCursorDelayMs = 250;

    explicit TNetConnection(QObject *parent = nullptr);
    ~TNetConnection() override;

    QString Host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    int Port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    // The server object the calls go to, e.g. "CDP31400.rdmLibCardProd".
    QString ServerName() const { return m_serverName; }
    void setServerName(const QString &name) { m_serverName = name; }
    bool ThrowException() const { return m_throwException; }
    void setThrowException(bool on) { m_throwException = on; }

    // Milliseconds one exchange (connecting, sending, waiting for the answer) may take.
    int timeout() const { return m_timeoutMs; }
    void setTimeout(int milliseconds);

    // Runs with this connection as sender at every connect, before the connection opens, so it
    // can set Host and Port; a failure in it leaves the connection closed and goes on.
    const BeforeConnectHandler &BeforeConnect() const { return m_beforeConnect; }
    void setBeforeConnect(BeforeConnectHandler handler) { m_beforeConnect = std::move(handler); }

    bool Connected() const { return m_channel != nullptr; }
    // Opening runs BeforeConnect, opens the socket and checks that the application server
    // answers (POST /ping); an unreachable server, or a peer that does not answer like one,
    // raises EHostError and leaves the connection closed. Setting the state it already has does
    // nothing.
    void setConnected(bool connected);
    void Open() { setConnected(true); }
    void Close() { setConnected(false); }

    // Calls a method of the server object with positional arguments and returns its raw result.
    // The session token is the login context's. A closed connection is opened first. Arguments
    // passed with byRef() are written back from the answer, all of them or, when the answer is
    // unusable, none.
    Variant call(const QString &method, std::initializer_list<NetArg> args);
    Variant call(const QString &method, const QList<NetArg> &args);

    // Asks the server to record a supervisor's authorization on the session. Returns true when
    // granted; false with the server's reason in refusal when it is refused. The password is
    // sent once and not kept.
    bool authorize(int kind, const QString &code, const QString &supervisor,
                   const QString &password, const QString &text, QString *refusal);

    // True while a call waits for its answer.
    bool busy() const { return m_busy; }

signals:
    void connectedChanged(bool connected);

private:
    void open();
    void close();
    void refuseWhileBusy(const QString &what) const;
    std::shared_ptr<HttpChannel> channelForCall();
    HttpReply exchange(HttpChannel &channel, const std::string &path, std::string body,
                       const WireContext &context);
    QString endpoint() const;

    QString m_host;
    int m_port = 0;
    QString m_serverName;
    bool m_throwException = false;
    int m_timeoutMs = defaultTimeoutMs;
    BeforeConnectHandler m_beforeConnect;

    CallRequestWriter m_requests;
    std::shared_ptr<HttpChannel> m_channel;
    bool m_busy = false;
    HttpChannel *m_inFlight = nullptr; // the channel of the exchange being waited for
    mutable QString m_endpoint;
    mutable QString m_endpointHost;
    mutable int m_endpointPort = 0;
};
